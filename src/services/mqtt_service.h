#pragma once

#include "l10n/user_text.h"
#include "models/connection_profile.h"
#include "services/mqtt_conn_state.h"
#include "services/mqtt_inbox.h"
#include "services/mqtt_message_record.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class MqttSession;

// The one owner of the broker connection: at most one MQTT 3.1.1 or 5.0 client at a time, the connection
// state, the records of every message that arrives or is published, and a diagnostic log. The three streams
// are signals that listeners connect with a queued connection: they see only what is emitted afterwards.
// Each connect is one attempt: a disconnect or a newer connect cancels it (it throws MqttCancelled and
// leaves no trace: no further CONNECT, no state, no record).
class MqttService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application scope")

public:
    explicit MqttService(QObject *parent = nullptr, MqttInboxLimits limits = {});
    // For quitting: sends DISCONNECT when connected and waits for it at most a second, without emitting
    // anything, so that a normal close never publishes the Last Will.
    ~MqttService() override;

    [[nodiscard]] MqttConnState state() const { return m_state; }

    // Completes once the broker accepted the connection; throws MqttError otherwise (state faulted), or
    // MqttCancelled when a disconnect or a newer connect came first (no state of its own).
    QCoro::Task<void> connect(ConnectionProfile profile, std::optional<QString> password);
    // Never throws; ends with the state disconnected. Cancels a connect under way.
    QCoro::Task<void> disconnect();
    // Does nothing without a client; throws MqttError when the client is not connected.
    void subscribe(const QString &topic, int qos);
    // None when no client is held (no record); throws MqttError when not connected or the topic is not
    // publishable (no record). Otherwise the message identifier; the outgoing record reaches the message
    // stream after this returns, behind everything that arrived before.
    std::optional<int> publish(const QString &topic, const QString &payload, int qos, bool retain);
    // For views: "" when sent (or when no client is held), else the error text in the language shown.
    Q_INVOKABLE QString publishFromQml(const QString &topic, const QString &payload, int qos, bool retain);
    // Disconnects, then ends the three streams (`closed`); nothing is emitted afterwards.
    QCoro::Task<void> dispose();
    // The most the current client's inbox held at once (records, bytes); zeros without a client.
    [[nodiscard]] MqttInboxLimits inboxPeak() const;
    // Where the texts that views get from the service come from: the language shown (English until set).
    void setTexts(TextLookup texts) { m_texts = std::move(texts); }
    // The text of `error` for the user, in the language shown.
    [[nodiscard]] QString wording(const std::exception &error) const;

signals:
    void stateChanged(MqttConnState state);
    void messagesReceived(const MqttMessageBatch &batch);
    void logLine(const QString &line);
    // Why a connect failed, just before the state turns faulted.
    void connectFailed(const UserText &reason);
    // The streams ended.
    void closed();

private:
    QCoro::Task<void> connectV3(ConnectionProfile profile, std::optional<QString> password);
    QCoro::Task<void> connectV5(ConnectionProfile profile, std::optional<QString> password);
    QCoro::Task<void> openClient(ConnectionProfile profile, std::optional<QString> password, MqttProtocol protocol);
    // Disconnects and drops the client (or cancels its connect), then emits disconnected when needed.
    QCoro::Task<void> dropClient();
    void emitState(MqttConnState state);
    void log(const QString &line);
    [[nodiscard]] QString prefix(const MqttSession &session) const;

    MqttConnState m_state = MqttConnState::disconnected;
    // The client of the current connection, of either protocol; kept after a failure until the next
    // connect or disconnect.
    std::shared_ptr<MqttSession> m_client;
    MqttInboxLimits m_limits;
    // The identity of the latest connect or disconnect; an older connect that sees another one ends.
    quint64 m_attempt = 0;
    bool m_disposed = false;
    TextLookup m_texts = englishTexts();
};
