#pragma once

#include <QObject>
#include <chrono>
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
    // Whether the portal has replied (with a value or an error), or there is no session bus to ask.
    [[nodiscard]] bool answered() const { return m_answered; }
    // Runs the event loop until the portal has replied or `limit` has passed, so that the first frame can
    // already have the desktop's scheme. Returns at once where nothing is there to ask.
    void waitForAnswer(std::chrono::milliseconds limit);

signals:
    void prefersDarkChanged();
    void answeredChanged();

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
    bool m_answered = false;
    bool m_paletteDark;
};
