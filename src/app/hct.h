#pragma once

#include <QRgb>

// Hue, chroma and tone: CAM16 hue and chroma with CIE L* as the tone. Tonal palettes hold hue and chroma and
// vary the tone; `toArgb` finds the sRGB colour that has them, lowering the chroma to the most sRGB can show
// at that hue and tone when the requested one is out of reach.
class Hct
{
public:
    Hct(double hue, double chroma, double tone);
    [[nodiscard]] static Hct fromArgb(QRgb argb);

    [[nodiscard]] double hue() const { return m_hue; }
    [[nodiscard]] double chroma() const { return m_chroma; }
    [[nodiscard]] double tone() const { return m_tone; }
    [[nodiscard]] QRgb toArgb() const;

private:
    double m_hue;
    double m_chroma;
    double m_tone;
};
