#pragma once

#include <QRgb>

// One hue at one chroma, from black (tone 0) to white (tone 100): the source of every colour role.
class TonalPalette
{
public:
    TonalPalette(double hue, double chroma);

    [[nodiscard]] double hue() const { return m_hue; }
    [[nodiscard]] double chroma() const { return m_chroma; }
    [[nodiscard]] QRgb tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};
