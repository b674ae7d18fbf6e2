#include "services/mqtt_service.h"

#include "services/mqtt_error.h"
#include "services/mqtt_session.h"
#include "services/mqtt_topic_rules.h"

#include <QPointer>
#include <chrono>
#include <exception>

namespace {
// How long quitting waits for the DISCONNECT to leave.
constexpr std::chrono::milliseconds kQuitWait{1000};
} // namespace

MqttService::MqttService(QObject *parent, MqttInboxLimits limits)
    : QObject(parent)
    , m_limits(limits)
{
    qRegisterMetaType<MqttConnState>();
    qRegisterMetaType<MqttMessageBatch>();
    qRegisterMetaType<UserText>();
}

MqttService::~MqttService()
{
    m_disposed = true;
    ++m_attempt;
    if (m_client) {
        QObject::disconnect(m_client.get(), nullptr, this, nullptr);
        m_client->closeNow(kQuitWait);
    }
}

QCoro::Task<void> MqttService::connect(ConnectionProfile profile, std::optional<QString> password)
{
    QPointer<MqttService> self(this);
    const quint64 attempt = ++m_attempt;
    co_await dropClient();
    if (!self || attempt != m_attempt)
        throw MqttCancelled();
    emitState(MqttConnState::connecting);
    std::exception_ptr failure;
    QString failureText;
    UserText reason;
    bool cancelled = false;
    try {
        if (profile.protocol == MqttProtocol::v50)
            co_await connectV5(std::move(profile), std::move(password));
        else
            co_await connectV3(std::move(profile), std::move(password));
    } catch (const MqttCancelled &) {
        cancelled = true;
    } catch (const std::exception &error) {
        failureText = QString::fromUtf8(error.what());
        reason = textOf(error);
        failure = std::current_exception();
    }
    if (cancelled || !self || attempt != m_attempt)
        throw MqttCancelled();
    if (failure) {
        log(QStringLiteral("connect error: ") + failureText);
        if (!m_disposed)
            emit connectFailed(reason);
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
    auto session = std::make_shared<MqttSession>(profile, password, protocol, m_limits);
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
    QObject::connect(raw, &MqttSession::problem, this,
                     [this, raw](const QString &text) { log(prefix(*raw) + QLatin1Char(' ') + text); });
    QObject::connect(raw, &MqttSession::messagesArrived, this, &MqttService::messagesReceived);
    // Held before connecting, so that a disconnect during the connect reaches it. The session stays alive
    // in this frame until open() ends, whatever happens to the service meanwhile.
    m_client = session;
    co_await session->open();
}

QCoro::Task<void> MqttService::disconnect()
{
    ++m_attempt;
    co_await dropClient();
}

QCoro::Task<void> MqttService::dropClient()
{
    QPointer<MqttService> self(this);
    if (auto session = std::move(m_client)) {
        QObject::disconnect(session.get(), nullptr, this, nullptr);
        const QString line = prefix(*session) + QStringLiteral(" disconnected");
        co_await session->close();
        if (!self)
            co_return;
        log(line);
    }
    if (m_state != MqttConnState::disconnected)
        emitState(MqttConnState::disconnected);
}

void MqttService::subscribe(const QString &topic, int qos)
{
    if (m_client)
        m_client->subscribe(topic, clampQos(qos));
}

std::optional<int> MqttService::publish(const QString &topic, const QString &payload, int qos, bool retain)
{
    if (!m_client)
        return std::nullopt;
    return m_client->publish(topic, payload.toUtf8(), clampQos(qos), retain);
}

QString MqttService::publishFromQml(const QString &topic, const QString &payload, int qos, bool retain)
{
    try {
        publish(topic, payload, qos, retain);
    } catch (const std::exception &error) {
        return wording(error);
    }
    return {};
}

QString MqttService::wording(const std::exception &error) const
{
    return errorText(error, m_texts);
}

QCoro::Task<void> MqttService::dispose()
{
    QPointer<MqttService> self(this);
    co_await disconnect();
    if (!self || m_disposed)
        co_return;
    emit closed();
    m_disposed = true;
}

MqttInboxLimits MqttService::inboxPeak() const
{
    if (!m_client)
        return {0, 0};
    return {m_client->inbox().peakRecords(), m_client->inbox().peakBytes()};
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
