#include "services/mqtt_service.h"

#include "services/mqtt_error.h"
#include "services/mqtt_session.h"

#include <QDateTime>
#include <algorithm>
#include <exception>

MqttService::MqttService(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<MqttConnState>();
    qRegisterMetaType<MqttMessageBatch>();
}

MqttService::~MqttService() = default;

QCoro::Task<void> MqttService::connect(ConnectionProfile profile, std::optional<QString> password)
{
    co_await disconnect();
    emitState(MqttConnState::connecting);
    std::exception_ptr failure;
    try {
        if (profile.protocol == MqttProtocol::v50)
            co_await connectV5(std::move(profile), std::move(password));
        else
            co_await connectV3(std::move(profile), std::move(password));
    } catch (const std::exception &error) {
        log(QStringLiteral("connect error: ") + QString::fromStdString(error.what()));
        failure = std::current_exception();
    }
    if (failure) {
        emitState(MqttConnState::faulted);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> MqttService::connectV3(ConnectionProfile profile, std::optional<QString> password)
{
    co_await openClient(std::move(profile), std::move(password), MqttProtocol::v311);
}

QCoro::Task<void> MqttService::connectV5(ConnectionProfile profile, std::optional<QString> password)
{
    co_await openClient(std::move(profile), std::move(password), MqttProtocol::v50);
}

QCoro::Task<void> MqttService::openClient(ConnectionProfile profile, std::optional<QString> password,
                                          MqttProtocol protocol)
{
    auto session = std::make_shared<MqttSession>(profile, password, protocol);
    MqttSession *raw = session.get();
    QObject::connect(raw, &MqttSession::connected, this, [this, raw] {
        log(prefix(*raw) + QStringLiteral(" connected"));
        emitState(MqttConnState::connected);
    });
    QObject::connect(raw, &MqttSession::reconnectFinished, this, [this, raw] {
        log(prefix(*raw) + QStringLiteral(" auto reconnected"));
        emitState(MqttConnState::connected);
    });
    QObject::connect(raw, &MqttSession::reconnectStarted, this, [this, raw] {
        log(prefix(*raw) + QStringLiteral(" auto reconnecting"));
        emitState(MqttConnState::reconnecting);
    });
    QObject::connect(raw, &MqttSession::disconnected, this, [this, raw] {
        log(prefix(*raw) + QStringLiteral(" disconnected"));
        emitState(raw->autoReconnect() ? MqttConnState::reconnecting : MqttConnState::disconnected);
    });
    QObject::connect(raw, &MqttSession::messagesArrived, this, &MqttService::messagesReceived);
    // Held before connecting, so that a disconnect during the connect reaches it.
    m_client = session;
    co_await session->open();
}

QCoro::Task<void> MqttService::disconnect()
{
    if (auto session = std::move(m_client)) {
        QObject::disconnect(session.get(), nullptr, this, nullptr);
        co_await session->close();
        log(prefix(*session) + QStringLiteral(" disconnected"));
    }
    if (m_state != MqttConnState::disconnected)
        emitState(MqttConnState::disconnected);
}

void MqttService::subscribe(const QString &topic, int qos)
{
    if (m_client)
        m_client->subscribe(topic, std::clamp(qos, 0, 2));
}

std::optional<int> MqttService::publish(const QString &topic, const QString &payload, int qos, bool retain)
{
    if (!m_client)
        return std::nullopt;
    const int clamped = std::clamp(qos, 0, 2);
    QByteArray bytes = payload.toUtf8();
    const int id = m_client->publish(topic, bytes, clamped, retain);
    if (!m_disposed)
        emit messagesReceived({std::make_shared<const MqttMessageRecord>(
            MqttMessageRecord{topic, std::move(bytes), clamped, retain, QDateTime::currentDateTime(), true})});
    return id;
}

QString MqttService::publishFromQml(const QString &topic, const QString &payload, int qos, bool retain)
{
    try {
        publish(topic, payload, qos, retain);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QCoro::Task<void> MqttService::dispose()
{
    co_await disconnect();
    if (m_disposed)
        co_return;
    emit closed();
    m_disposed = true;
}

void MqttService::emitState(MqttConnState state)
{
    m_state = state;
    if (!m_disposed)
        emit stateChanged(state);
}

void MqttService::log(const QString &line)
{
    if (!m_disposed)
        emit logLine(line);
}

QString MqttService::prefix(const MqttSession &session) const
{
    return session.protocol() == MqttProtocol::v50 ? QStringLiteral("v5") : QStringLiteral("v3");
}
