#include "app/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr Mat3 kSrgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                           {0.2126, 0.7152, 0.0722},
                           {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToCam16Rgb{{{0.401288, 0.650173, -0.051461},
                               {-0.250268, 1.204414, 0.045854},
                               {-0.002079, 0.048952, 0.953127}}};

Vec3 multiply(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 inverse(const Mat3 &m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

double labInverseF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}

double linearized(int component)
{
    const double normalized = component / 255.0;
    return normalized <= 0.040449936 ? normalized / 12.92 * 100 : std::pow((normalized + 0.055) / 1.055, 2.4) * 100;
}

int delinearized(double component)
{
    const double normalized = component / 100;
    const double encoded = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(encoded * 255)), 0, 255);
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The viewing conditions every theme colour is judged under, computed once.
struct ViewingConditions {
    Vec3 rgbD{};
    Mat3 cam16RgbToXyz{};
    double n = 0, aw = 0, nbb = 0, ncb = 0, c = 0, nc = 0, fl = 0, z = 0;

    ViewingConditions()
    {
        constexpr Vec3 whitePoint{95.047, 100.0, 108.883};
        const double adaptingLuminance = 200.0 / std::numbers::pi * Cam16::yFromLstar(50) / 100;
        constexpr double backgroundLstar = 50;
        constexpr double surround = 2;

        const Vec3 rgbW = multiply(kXyzToCam16Rgb, whitePoint);
        const double f = 0.8 + surround / 10;
        c = f >= 0.9 ? std::lerp(0.59, 0.69, (f - 0.9) * 10) : std::lerp(0.525, 0.59, (f - 0.8) * 10);
        const double d = std::clamp(f * (1 - (1 / 3.6) * std::exp((-adaptingLuminance - 42) / 92)), 0.0, 1.0);
        nc = f;
        for (int i = 0; i < 3; ++i)
            rgbD[i] = d * (100 / rgbW[i]) + 1 - d;
        const double k = 1 / (5 * adaptingLuminance + 1);
        const double k4 = k * k * k * k;
        const double k4f = 1 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5 * adaptingLuminance);
        n = Cam16::yFromLstar(backgroundLstar) / whitePoint[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA{};
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100, 0.42);
            rgbA[i] = 400 * factor / (factor + 27.13);
        }
        aw = (2 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        cam16RgbToXyz = inverse(kXyzToCam16Rgb);
    }
};

const ViewingConditions &conditions()
{
    static const ViewingConditions vc;
    return vc;
}

} // namespace

Cam16 Cam16::fromArgb(QRgb argb)
{
    const ViewingConditions &vc = conditions();
    const Vec3 linear{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    const Vec3 cone = multiply(kXyzToCam16Rgb, multiply(kSrgbToXyz, linear));
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * cone[i];
        const double factor = std::pow(vc.fl * std::abs(discounted) / 100, 0.42);
        adapted[i] = std::copysign(400 * factor / (factor + 27.13), discounted);
    }
    const double a = (11 * adapted[0] - 12 * adapted[1] + adapted[2]) / 11;
    const double b = (adapted[0] + adapted[1] - 2 * adapted[2]) / 9;
    const double u = (20 * adapted[0] + 20 * adapted[1] + 21 * adapted[2]) / 20;
    const double p2 = (40 * adapted[0] + 20 * adapted[1] + adapted[2]) / 20;

    double hue = std::atan2(b, a) * 180 / std::numbers::pi;
    if (hue < 0)
        hue += 360;
    else if (hue >= 360)
        hue -= 360;

    const double ac = p2 * vc.nbb;
    const double j = 100 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(radians(huePrime) + 2) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return Cam16{hue, alpha * std::sqrt(j / 100), j};
}

std::array<double, 3> Cam16::xyzFromJch(double j, double chroma, double hue)
{
    const ViewingConditions &vc = conditions();
    const double alpha = (chroma == 0 || j == 0) ? 0 : chroma / std::sqrt(j / 100);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1 / 0.9);
    const double h = radians(hue);
    const double eHue = 0.25 * (std::cos(h + 2) + 3.8);
    const double ac = vc.aw * std::pow(j / 100, 1 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(h);
    const double hCos = std::cos(h);
    const double gamma = 23 * (p2 + 0.305) * t / (23 * p1 + 11 * t * hCos + 108 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 adapted{(460 * p2 + 451 * a + 288 * b) / 1403, (460 * p2 - 891 * a - 261 * b) / 1403,
                       (460 * p2 - 220 * a - 6300 * b) / 1403};
    Vec3 cone{};
    for (int i = 0; i < 3; ++i) {
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400 - std::abs(adapted[i])));
        cone[i] = std::copysign(100 / vc.fl * std::pow(base, 1 / 0.42), adapted[i]) / vc.rgbD[i];
    }
    return multiply(vc.cam16RgbToXyz, cone);
}

std::array<double, 3> Cam16::linearRgbFromXyz(const std::array<double, 3> &xyz)
{
    static const Mat3 xyzToSrgb = inverse(kSrgbToXyz);
    return multiply(xyzToSrgb, xyz);
}

QRgb Cam16::argbFromLinearRgb(const std::array<double, 3> &linear)
{
    return qRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

double Cam16::yFromLstar(double lstar)
{
    return 100 * labInverseF((lstar + 16) / 116);
}

double Cam16::lstarFromArgb(QRgb argb)
{
    const Vec3 linear{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    const double y = kSrgbToXyz[1][0] * linear[0] + kSrgbToXyz[1][1] * linear[1] + kSrgbToXyz[1][2] * linear[2];
    return 116 * labF(y / 100) - 16;
}
