#pragma once

#include <QObject>
#include <optional>

class QDBusMessage;

// The desktop's light/dark preference. Asks the freedesktop settings portal once, asynchronously, and follows
// its change signal; until the portal answers, or where there is none, the application palette's window
// lightness decides.
class SystemColorScheme : public QObject
{
    Q_OBJECT

public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    [[nodiscard]] bool prefersDark() const;

signals:
    void prefersDarkChanged();

public slots:
    // The portal's change signal: group, key and the new value.
    void onSettingChanged(const QDBusMessage &change);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void askPortal();
    void setPortalValue(uint colorScheme);
    [[nodiscard]] static bool paletteIsDark();

    std::optional<bool> m_portalDark;
    bool m_paletteDark;
};
