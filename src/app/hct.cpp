#include "app/hct.h"

#include "app/cam16.h"

#include <array>
#include <cmath>
#include <optional>

namespace {

// The linear RGB (0..100) of hue, chroma and luminance `y`, when that colour lies inside sRGB. Newton steps on
// the CAM16 lightness J, using that Y grows roughly with J squared.
std::optional<std::array<double, 3>> inGamutLinearRgb(double hue, double chroma, double y)
{
    double j = std::sqrt(y) * 11;
    for (int round = 0; round < 20; ++round) {
        const std::array<double, 3> xyz = Cam16::xyzFromJch(j, chroma, hue);
        const std::array<double, 3> linear = Cam16::linearRgbFromXyz(xyz);
        if (!(xyz[1] > 0) || !std::isfinite(j))
            return std::nullopt;
        if (std::abs(xyz[1] - y) < 0.002) {
            for (double component : linear) {
                if (component < -0.01 || component > 100.01)
                    return std::nullopt;
            }
            return linear;
        }
        j -= (xyz[1] - y) * j / (2 * xyz[1]);
        if (!(j > 0))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

Hct::Hct(double hue, double chroma, double tone)
    : m_hue(std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0))
    , m_chroma(chroma)
    , m_tone(tone)
{
}

Hct Hct::fromArgb(QRgb argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    return Hct(cam.hue, cam.chroma, Cam16::lstarFromArgb(argb));
}

QRgb Hct::toArgb() const
{
    const double y = Cam16::yFromLstar(m_tone);
    const auto grey = [y] { return Cam16::argbFromLinearRgb({y, y, y}); };
    if (m_chroma < 0.0001 || m_tone < 0.0001 || m_tone > 99.9999)
        return grey();
    if (const auto exact = inGamutLinearRgb(m_hue, m_chroma, y))
        return Cam16::argbFromLinearRgb(*exact);

    // Out of gamut: the highest chroma that still fits, by bisection (the reachable chromas form an interval).
    std::optional<std::array<double, 3>> best;
    double low = 0;
    double high = m_chroma;
    while (high - low > 0.01) {
        const double mid = (low + high) / 2;
        if (const auto fits = inGamutLinearRgb(m_hue, mid, y)) {
            best = fits;
            low = mid;
        } else {
            high = mid;
        }
    }
    return best ? Cam16::argbFromLinearRgb(*best) : grey();
}
