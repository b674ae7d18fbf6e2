#include "app/color_scheme.h"

#include "app/hct.h"
#include "app/tonal_palette.h"

#include <algorithm>
#include <cmath>

const std::array<QColor ColorScheme::*, 36> ColorScheme::roles{
    &ColorScheme::primary,
    &ColorScheme::onPrimary,
    &ColorScheme::primaryContainer,
    &ColorScheme::onPrimaryContainer,
    &ColorScheme::secondary,
    &ColorScheme::onSecondary,
    &ColorScheme::secondaryContainer,
    &ColorScheme::onSecondaryContainer,
    &ColorScheme::tertiary,
    &ColorScheme::onTertiary,
    &ColorScheme::tertiaryContainer,
    &ColorScheme::onTertiaryContainer,
    &ColorScheme::error,
    &ColorScheme::onError,
    &ColorScheme::errorContainer,
    &ColorScheme::onErrorContainer,
    &ColorScheme::surface,
    &ColorScheme::onSurface,
    &ColorScheme::onSurfaceVariant,
    &ColorScheme::surfaceContainerLowest,
    &ColorScheme::surfaceContainerLow,
    &ColorScheme::surfaceContainer,
    &ColorScheme::surfaceContainerHigh,
    &ColorScheme::surfaceContainerHighest,
    &ColorScheme::outline,
    &ColorScheme::outlineVariant,
    &ColorScheme::inverseSurface,
    &ColorScheme::inverseOnSurface,
    &ColorScheme::inversePrimary,
    &ColorScheme::shadow,
    &ColorScheme::scrim,
    &ColorScheme::background,
    &ColorScheme::stateConnected,
    &ColorScheme::stateConnecting,
    &ColorScheme::stateFaulted,
    &ColorScheme::stateIdle,
};

ColorScheme ColorScheme::fromSeed(QRgb seed, bool dark)
{
    const Hct source = Hct::fromArgb(seed);
    // "Tonal spot": calm palettes at fixed chromas, whatever the seed's own chroma.
    const TonalPalette primary(source.hue(), 36);
    const TonalPalette secondary(source.hue(), 16);
    const TonalPalette tertiary(std::fmod(source.hue() + 60, 360.0), 24);
    const TonalPalette neutral(source.hue(), 6);
    const TonalPalette neutralVariant(source.hue(), 8);
    const TonalPalette error(25, 84);

    // Light tones first, dark tones second.
    const auto pick = [dark](const TonalPalette &palette, double light, double darkTone) {
        return QColor::fromRgb(palette.tone(dark ? darkTone : light));
    };
    ColorScheme s;
    s.primary = pick(primary, 40, 80);
    s.onPrimary = pick(primary, 100, 20);
    s.primaryContainer = pick(primary, 90, 30);
    s.onPrimaryContainer = pick(primary, 30, 90);
    s.secondary = pick(secondary, 40, 80);
    s.onSecondary = pick(secondary, 100, 20);
    s.secondaryContainer = pick(secondary, 90, 30);
    s.onSecondaryContainer = pick(secondary, 30, 90);
    s.tertiary = pick(tertiary, 40, 80);
    s.onTertiary = pick(tertiary, 100, 20);
    s.tertiaryContainer = pick(tertiary, 90, 30);
    s.onTertiaryContainer = pick(tertiary, 30, 90);
    s.error = pick(error, 40, 80);
    s.onError = pick(error, 100, 20);
    s.errorContainer = pick(error, 90, 30);
    s.onErrorContainer = pick(error, 30, 90);
    s.surface = pick(neutral, 98, 6);
    s.onSurface = pick(neutral, 10, 90);
    s.onSurfaceVariant = pick(neutralVariant, 30, 80);
    s.surfaceContainerLowest = pick(neutral, 100, 4);
    s.surfaceContainerLow = pick(neutral, 96, 10);
    s.surfaceContainer = pick(neutral, 94, 12);
    s.surfaceContainerHigh = pick(neutral, 92, 17);
    s.surfaceContainerHighest = pick(neutral, 90, 22);
    s.outline = pick(neutralVariant, 50, 60);
    s.outlineVariant = pick(neutralVariant, 80, 30);
    s.inverseSurface = pick(neutral, 20, 90);
    s.inverseOnSurface = pick(neutral, 95, 20);
    s.inversePrimary = pick(primary, 80, 40);
    s.shadow = pick(neutral, 0, 0);
    s.scrim = pick(neutral, 0, 0);
    s.background = s.surface;
    const auto stateTone
        = [dark](const TonalPalette &palette) { return QColor::fromRgb(palette.tone(dark ? 25 : 80)); };
    s.stateConnected = stateTone(TonalPalette(Hct::fromArgb(0xFF4CAF50).hue(), 48));
    s.stateConnecting = stateTone(TonalPalette(Hct::fromArgb(0xFFFFA726).hue(), 60));
    s.stateFaulted = stateTone(error);
    s.stateIdle = stateTone(neutralVariant);
    return s;
}

ColorScheme ColorScheme::blended(const ColorScheme &to, double t) const
{
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    ColorScheme out;
    for (QColor ColorScheme::*role : roles) {
        const QRgb a = (this->*role).rgba();
        const QRgb b = (to.*role).rgba();
        out.*role = QColor(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)),
                           mix(qAlpha(a), qAlpha(b)));
    }
    return out;
}

bool ColorScheme::operator==(const ColorScheme &other) const
{
    return std::all_of(roles.begin(), roles.end(), [&](QColor ColorScheme::*role) { return this->*role == other.*role; });
}
