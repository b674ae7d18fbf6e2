#include "services/keyring_probe.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
const QString kSecretPath = QStringLiteral("/org/freedesktop/secrets");
// Bus names of the keyrings the keyring library can talk to.
const QStringList kKeyringNames = {kSecretService, QStringLiteral("org.kde.kwalletd6"),
                                   QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    const QDBusPendingCall pending = bus.asyncCall(message);
    co_return co_await qCoro(pending).waitForFinished();
}

QVariant firstArgument(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariant value = reply.arguments().constFirst();
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

QCoro::Task<bool> anyKeyringOnBus(QDBusConnection bus)
{
    const QDBusMessage activatable = co_await call(
        bus, QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    const QStringList startable = firstArgument(activatable).toStringList();
    for (const QString &name : kKeyringNames) {
        if (startable.contains(name))
            co_return true;
        QDBusMessage hasOwner = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                               QStringLiteral("/org/freedesktop/DBus"),
                                                               QStringLiteral("org.freedesktop.DBus"),
                                                               QStringLiteral("NameHasOwner"));
        hasOwner << name;
        if (firstArgument(co_await call(bus, hasOwner)).toBool())
            co_return true;
    }
    co_return false;
}

} // namespace

QCoro::Task<KeyringState> probeKeyring()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !co_await anyKeyringOnBus(bus))
        co_return KeyringState::Absent;

    QDBusMessage readAlias = QDBusMessage::createMethodCall(kSecretService, kSecretPath,
                                                            QStringLiteral("org.freedesktop.Secret.Service"),
                                                            QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QString collection = qvariant_cast<QDBusObjectPath>(firstArgument(co_await call(bus, readAlias))).path();
    if (collection.isEmpty() || collection == QLatin1String("/"))
        co_return KeyringState::Open;

    QDBusMessage locked = QDBusMessage::createMethodCall(kSecretService, collection,
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Get"));
    locked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    co_return firstArgument(co_await call(bus, locked)).toBool() ? KeyringState::Locked : KeyringState::Open;
}
