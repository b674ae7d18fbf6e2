#include "app/theme_colors.h"

#include "app/app_color_schemes.h"

ThemeColors::ThemeColors(std::function<bool()> wantsDark, QObject *parent)
    : QObject(parent)
    , m_wantsDark(std::move(wantsDark))
    , m_dark(m_wantsDark())
    , m_shown(target())
{
    m_transition.setDuration(kTransitionMs);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        m_shown = m_from.blended(target(), t.toDouble());
        emit colorsChanged();
    });
}

const ColorScheme &ThemeColors::target() const
{
    return m_dark ? darkAppScheme() : lightAppScheme();
}

void ThemeColors::update()
{
    const bool dark = m_wantsDark();
    if (dark == m_dark)
        return;
    m_dark = dark;
    // A change during a transition starts the next one from the blend on screen.
    m_transition.stop();
    m_from = m_shown;
    emit darkChanged();
    m_transition.start();
}
