#include "app/app_color_schemes.h"

const ColorScheme &lightAppScheme()
{
    static const ColorScheme scheme = ColorScheme::fromSeed(0xFF1976D2, false);
    return scheme;
}

const ColorScheme &darkAppScheme()
{
    static const ColorScheme scheme = [] {
        ColorScheme s = ColorScheme::fromSeed(0xFF3D5AFE, true);
        s.surface = QColor::fromRgba(0xFF0A1636);
        s.surfaceContainerLowest = QColor::fromRgba(0xFF060F26);
        s.surfaceContainerLow = QColor::fromRgba(0xFF0C1B3D);
        s.surfaceContainer = QColor::fromRgba(0xFF112449);
        s.surfaceContainerHigh = QColor::fromRgba(0xFF162E58);
        s.surfaceContainerHighest = QColor::fromRgba(0xFF1D3A6A);
        s.onSurface = QColor::fromRgba(0xFFE4EAFF);
        s.onSurfaceVariant = QColor::fromRgba(0xFF9FB1E0);
        s.primary = QColor::fromRgba(0xFF7B8DFF);
        s.onPrimary = QColor::fromRgba(0xFF07143C);
        s.primaryContainer = QColor::fromRgba(0xFF1E2E70);
        s.onPrimaryContainer = QColor::fromRgba(0xFFDDE3FF);
        s.secondary = QColor::fromRgba(0xFF7B8DFF);
        s.tertiary = QColor::fromRgba(0xFF7AE8FF);
        s.outline = QColor::fromRgba(0xFF3D507F);
        s.outlineVariant = QColor::fromRgba(0xFF1E2E52);
        s.background = QColor::fromRgba(0xFF060F26);
        return s;
    }();
    return scheme;
}
