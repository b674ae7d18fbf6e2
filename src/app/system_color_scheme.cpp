#include "app/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr uint kPortalDark = 1;

// The portal wraps the value in one or two variants depending on its version.
uint unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value.toUInt();
}
} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
    , m_paletteDark(paletteIsDark())
{
    if (qApp)
        qApp->installEventFilter(this);
    askPortal();
}

bool SystemColorScheme::prefersDark() const
{
    return m_portalDark.value_or(m_paletteDark);
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        const bool before = prefersDark();
        m_paletteDark = paletteIsDark();
        if (prefersDark() != before)
            emit prefersDarkChanged();
    }
    return QObject::eventFilter(watched, event);
}

void SystemColorScheme::askPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_answered = true;
        return;
    }
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError())
            setPortalValue(unwrap(reply.value().variant()));
        m_answered = true;
        emit answeredChanged();
        call->deleteLater();
    });
}

void SystemColorScheme::waitForAnswer(std::chrono::milliseconds limit)
{
    if (m_answered)
        return;
    QEventLoop loop;
    connect(this, &SystemColorScheme::answeredChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
}

void SystemColorScheme::onSettingChanged(const QDBusMessage &change)
{
    const QList<QVariant> args = change.arguments();
    if (args.size() == 3 && args[0].toString() == kGroup && args[1].toString() == kKey)
        setPortalValue(unwrap(args[2]));
}

void SystemColorScheme::setPortalValue(uint colorScheme)
{
    const bool before = prefersDark();
    m_portalDark = colorScheme == kPortalDark;
    if (prefersDark() != before)
        emit prefersDarkChanged();
}

bool SystemColorScheme::paletteIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
