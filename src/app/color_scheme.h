#pragma once

#include <QColor>
#include <QRgb>
#include <array>

// The colour roles every view paints with, generated from one seed colour as "tonal spot" palettes: primary
// at the seed's hue with chroma 36, secondary at chroma 16, tertiary 60° further round at chroma 24, neutral
// and neutral variant at chroma 6 and 8, error from a fixed red. Light and dark schemes take different tones
// of the same palettes; text on a container is tone 30 in light and 90 in dark. The state colours keep the hues
// of green, amber, the error red and a neutral grey, at a tone that stands out against the primary colour.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, inverseOnSurface, inversePrimary;
    QColor shadow, scrim;
    QColor background; // the page background behind every screen
    // The connection-state dot, drawn on the primary-coloured app bar: connected, connecting or reconnecting,
    // failed, and disconnected (or no state yet). Light tones on the light scheme's dark primary, dark tones on
    // the dark scheme's light primary, so that every state keeps a contrast of at least 3:1 against the bar.
    QColor stateConnected, stateConnecting, stateFaulted, stateIdle;

    // Every role, for code that treats them alike (blending, comparing).
    static const std::array<QColor ColorScheme::*, 36> roles;

    [[nodiscard]] static ColorScheme fromSeed(QRgb seed, bool dark);
    // Each role blended in sRGB: `t` 0 gives this scheme, 1 gives `to`.
    [[nodiscard]] ColorScheme blended(const ColorScheme &to, double t) const;
    [[nodiscard]] bool operator==(const ColorScheme &other) const;
};
