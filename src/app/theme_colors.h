#pragma once

#include "app/color_scheme.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The one theme object every view takes its colours from (`App.colors` in QML). It shows the light or the dark
// application scheme as the theme mode and the desktop preference say and, when that choice changes, blends
// every role from what is on screen to the new scheme over 200 ms. `dark` flips at once (it picks the control
// style's own light or dark variant).
class ThemeColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The theme belongs to App")
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY colorsChanged)
    Q_PROPERTY(QColor background READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor stateConnected READ stateConnected NOTIFY colorsChanged)
    Q_PROPERTY(QColor stateConnecting READ stateConnecting NOTIFY colorsChanged)
    Q_PROPERTY(QColor stateFaulted READ stateFaulted NOTIFY colorsChanged)
    Q_PROPERTY(QColor stateIdle READ stateIdle NOTIFY colorsChanged)

public:
    static constexpr int kTransitionMs = 200;

    // `wantsDark` answers whether the dark scheme is wanted now; call `update()` whenever its answer may change.
    explicit ThemeColors(std::function<bool()> wantsDark, QObject *parent = nullptr);

    [[nodiscard]] bool dark() const { return m_dark; }
    // The scheme being shown (mid-transition, a blend) and the one a transition ends on.
    [[nodiscard]] const ColorScheme &shown() const { return m_shown; }
    [[nodiscard]] const ColorScheme &target() const;

    [[nodiscard]] QColor primary() const { return m_shown.primary; }
    [[nodiscard]] QColor onPrimary() const { return m_shown.onPrimary; }
    [[nodiscard]] QColor primaryContainer() const { return m_shown.primaryContainer; }
    [[nodiscard]] QColor onPrimaryContainer() const { return m_shown.onPrimaryContainer; }
    [[nodiscard]] QColor secondary() const { return m_shown.secondary; }
    [[nodiscard]] QColor onSecondary() const { return m_shown.onSecondary; }
    [[nodiscard]] QColor secondaryContainer() const { return m_shown.secondaryContainer; }
    [[nodiscard]] QColor onSecondaryContainer() const { return m_shown.onSecondaryContainer; }
    [[nodiscard]] QColor tertiary() const { return m_shown.tertiary; }
    [[nodiscard]] QColor onTertiary() const { return m_shown.onTertiary; }
    [[nodiscard]] QColor tertiaryContainer() const { return m_shown.tertiaryContainer; }
    [[nodiscard]] QColor onTertiaryContainer() const { return m_shown.onTertiaryContainer; }
    [[nodiscard]] QColor error() const { return m_shown.error; }
    [[nodiscard]] QColor onError() const { return m_shown.onError; }
    [[nodiscard]] QColor errorContainer() const { return m_shown.errorContainer; }
    [[nodiscard]] QColor onErrorContainer() const { return m_shown.onErrorContainer; }
    [[nodiscard]] QColor surface() const { return m_shown.surface; }
    [[nodiscard]] QColor onSurface() const { return m_shown.onSurface; }
    [[nodiscard]] QColor onSurfaceVariant() const { return m_shown.onSurfaceVariant; }
    [[nodiscard]] QColor surfaceContainerLowest() const { return m_shown.surfaceContainerLowest; }
    [[nodiscard]] QColor surfaceContainerLow() const { return m_shown.surfaceContainerLow; }
    [[nodiscard]] QColor surfaceContainer() const { return m_shown.surfaceContainer; }
    [[nodiscard]] QColor surfaceContainerHigh() const { return m_shown.surfaceContainerHigh; }
    [[nodiscard]] QColor surfaceContainerHighest() const { return m_shown.surfaceContainerHighest; }
    [[nodiscard]] QColor outline() const { return m_shown.outline; }
    [[nodiscard]] QColor outlineVariant() const { return m_shown.outlineVariant; }
    [[nodiscard]] QColor inverseSurface() const { return m_shown.inverseSurface; }
    [[nodiscard]] QColor inverseOnSurface() const { return m_shown.inverseOnSurface; }
    [[nodiscard]] QColor inversePrimary() const { return m_shown.inversePrimary; }
    [[nodiscard]] QColor shadow() const { return m_shown.shadow; }
    [[nodiscard]] QColor scrim() const { return m_shown.scrim; }
    [[nodiscard]] QColor background() const { return m_shown.background; }
    [[nodiscard]] QColor stateConnected() const { return m_shown.stateConnected; }
    [[nodiscard]] QColor stateConnecting() const { return m_shown.stateConnecting; }
    [[nodiscard]] QColor stateFaulted() const { return m_shown.stateFaulted; }
    [[nodiscard]] QColor stateIdle() const { return m_shown.stateIdle; }

public slots:
    void update();

signals:
    void colorsChanged();
    void darkChanged();

private:
    std::function<bool()> m_wantsDark;
    bool m_dark;
    ColorScheme m_from;
    ColorScheme m_shown;
    QVariantAnimation m_transition;
};
