#include "app/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>
#include <QWindow>

Q_LOGGING_CATEGORY(lcInstance, "torvik.instance", QtWarningMsg)

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_serviceName(std::move(serviceName))
{
}

SingleInstance::~SingleInstance()
{
    if (m_owned) {
        m_bus.unregisterObject(objectPathFor(m_serviceName));
        m_bus.unregisterService(m_serviceName);
    }
}

QString SingleInstance::objectPathFor(const QString &serviceName)
{
    return QLatin1Char('/') + QString(serviceName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds timeout)
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return Claim::noBus;
    const QString path = objectPathFor(m_serviceName);
    // The object first, so that a call arriving right after the name is taken finds it.
    m_bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        m_serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owned = true;
        return Claim::owned;
    }
    m_bus.unregisterObject(path);

    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, path, QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Activate"));
    QVariantMap platformData;
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    if (!startupId.isEmpty())
        platformData.insert(QStringLiteral("desktop-startup-id"), QString::fromLocal8Bit(startupId));
    call << platformData;
    // The local event loop lets this process serve its own bus traffic while it waits.
    const QDBusMessage answer = m_bus.call(call, QDBus::BlockWithGui, static_cast<int>(timeout.count()));
    if (answer.type() == QDBusMessage::ReplyMessage)
        return Claim::activated;
    qCInfo(lcInstance) << "the running instance did not answer:" << answer.errorMessage();
    return Claim::unanswered;
}

void SingleInstance::setWindow(QWindow *window)
{
    m_window = window;
}

void SingleInstance::Activate(const QVariantMap &platformData)
{
    Q_UNUSED(platformData)
    if (m_window) {
        // A minimised window comes back first; then it goes on top and takes the keyboard focus.
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
        m_window->raise();
        m_window->requestActivate();
    }
    emit activated();
}

void SingleInstance::Open(const QStringList &uris, const QVariantMap &platformData)
{
    Q_UNUSED(uris)
    Activate(platformData);
}

void SingleInstance::ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData)
{
    Q_UNUSED(name)
    Q_UNUSED(parameter)
    Activate(platformData);
}
