#pragma once

#include <QRgb>
#include <array>

// A colour in the CAM16 appearance model under the standard viewing conditions (D65 white, 200/π · Y(L* 50)
// adapting luminance, mid-grey background, average surround). Hue and chroma of the theme's tonal palettes are
// measured here; the sRGB helpers convert between 8-bit colours, linear RGB, XYZ and L*.
struct Cam16 {
    double hue = 0;    // degrees, 0..360
    double chroma = 0; // colourfulness relative to white
    double j = 0;      // lightness, 0..100

    [[nodiscard]] static Cam16 fromArgb(QRgb argb);
    // The XYZ (Y in 0..100) of the colour with lightness `j`, chroma and hue; may lie outside sRGB.
    [[nodiscard]] static std::array<double, 3> xyzFromJch(double j, double chroma, double hue);

    // sRGB and CIE L* conversions shared by the tonal solver.
    [[nodiscard]] static std::array<double, 3> linearRgbFromXyz(const std::array<double, 3> &xyz);
    [[nodiscard]] static QRgb argbFromLinearRgb(const std::array<double, 3> &linear);
    [[nodiscard]] static double yFromLstar(double lstar);
    [[nodiscard]] static double lstarFromArgb(QRgb argb);
};
