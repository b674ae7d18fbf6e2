#pragma once

#include <QColor>
#include <QString>
#include <QTest>
#include <algorithm>
#include <cmath>

// Contrast of colours as the accessibility guidelines measure it, for tests that check what stands out in both themes.

// The contrast ratio of two opaque colours: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the lighter
// first; 1 for equal colours, 21 for black on white.
[[nodiscard]] inline double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Nothing when `shape` stands out against `ground` by at least `least`:1; otherwise what falls short, with `what`.
[[nodiscard]] inline QString lowContrast(const QString &what, const QColor &shape, const QColor &ground,
                                         double least = 3)
{
    const double ratio = contrastRatio(shape, ground);
    return ratio >= least ? QString()
                          : QStringLiteral("%1: %2 on %3 is %4:1").arg(what, shape.name(), ground.name()).arg(ratio);
}

// A test's data table of one column, "theme", with a light and a dark row.
inline void addThemeRows()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}
