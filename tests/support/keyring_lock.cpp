#include "support/keyring_lock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <stdexcept>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");

// The Secret Service's secret: the session it is wrapped for, parameters, value, content type.
struct WrappedSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &out, const WrappedSecret &secret)
{
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, WrappedSecret &secret)
{
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(WrappedSecret)

namespace {

// One blocking call to the Secret Service.
QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

QDBusMessage callService(const QString &method, const QVariantList &arguments)
{
    return call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"), method,
                arguments);
}

QString defaultCollection()
{
    const QDBusMessage reply = callService(QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    const QString path = reply.arguments().isEmpty() ? QString()
                                                     : qvariant_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
    if (path.isEmpty() || path == QLatin1String("/"))
        throw std::runtime_error("the test keyring has no default collection");
    return path;
}

void check(const QDBusMessage &reply, const char *what)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw std::runtime_error(std::string(what) + ": " + reply.errorMessage().toStdString());
}

} // namespace

KeyringLock::KeyringLock()
    : m_collection(defaultCollection())
{
    check(callService(QStringLiteral("Lock"),
                      {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(m_collection)})}),
          "Lock");
    if (!isLocked())
        throw std::runtime_error("the test keyring did not lock");
}

KeyringLock::~KeyringLock()
{
    qDBusRegisterMetaType<WrappedSecret>();
    QFile file(qEnvironmentVariable("TORVIK_TEST_KEYRING_HOME") + QStringLiteral("/.unlock"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the test keyring's unlock password cannot be read");
    const QDBusMessage session = callService(QStringLiteral("OpenSession"),
                                             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (session.type() == QDBusMessage::ErrorMessage || session.arguments().size() < 2)
        qFatal("no session with the test keyring");
    const WrappedSecret master{qvariant_cast<QDBusObjectPath>(session.arguments().at(1)), {}, file.readAll(),
                               QStringLiteral("text/plain")};
    const QDBusMessage unlocked =
        call(QStringLiteral("/org/freedesktop/secrets"),
             QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
             QStringLiteral("UnlockWithMasterPassword"),
             {QVariant::fromValue(QDBusObjectPath(m_collection)), QVariant::fromValue(master)});
    // Every later test needs the keyring open again.
    if (unlocked.type() == QDBusMessage::ErrorMessage || isLocked())
        qFatal("the test keyring could not be unlocked: %s", qPrintable(unlocked.errorMessage()));
}

bool KeyringLock::isLocked()
{
    const QDBusMessage reply =
        call(defaultCollection(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    check(reply, "reading Locked");
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
}
