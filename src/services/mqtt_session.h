#pragma once

#include "models/connection_profile.h"
#include "models/mqtt_protocol.h"
#include "services/mqtt_message_record.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QString>
#include <memory>
#include <optional>

namespace mqtt {
class async_client;
class connect_options;
} // namespace mqtt

namespace detail {
struct SessionInbox;
}

// One MQTT client for one connection of a profile: builds the client's address and CONNECT from the
// profile, connects with bounded attempts, and hands the client's notifications and arrivals (which come
// on the client library's threads) to the GUI thread, arrivals in batches. After an automatic reconnect it
// subscribes every filter it holds again before it reports itself connected.
class MqttSession : public QObject
{
    Q_OBJECT

public:
    // Throws MqttError when the profile's address cannot be used.
    MqttSession(const ConnectionProfile &profile, const std::optional<QString> &password, MqttProtocol protocol);
    ~MqttSession() override;

    // The client library's address for the profile: tcp://, ssl://, ws:// or wss://. Throws MqttError.
    [[nodiscard]] static QString serverUri(const ConnectionProfile &profile);

    [[nodiscard]] MqttProtocol protocol() const { return m_protocol; }
    [[nodiscard]] bool autoReconnect() const { return m_autoReconnect; }

    // Completes once the broker accepted the connection (after `connected`); throws MqttError naming the cause.
    QCoro::Task<void> open();
    // Sends DISCONNECT when connected and closes the connection; never throws.
    QCoro::Task<void> close();
    // Throws MqttError when not connected; a malformed filter or one already held is skipped.
    void subscribe(const QString &filter, int qos);
    // Returns the message identifier; throws MqttError when not connected or the topic is not publishable.
    int publish(const QString &topic, const QByteArray &payload, int qos, bool retain);

signals:
    void connected();
    void reconnectStarted();
    void reconnectFinished();
    // The connection ended for good (a loss without automatic reconnect, or a DISCONNECT from the broker).
    void disconnected();
    void messagesArrived(const MqttMessageBatch &batch);

private:
    friend struct detail::SessionInbox;

    void onConnected(bool automatic);
    void onConnectionLost();
    void onReconnectAttempt();
    void onBrokerDisconnect();
    void drainInbox();
    void handOver();
    QCoro::Task<void> subscribeAgainThenReport();

    MqttProtocol m_protocol;
    bool m_autoReconnect;
    QString m_host;
    int m_port;
    bool m_tls;
    std::shared_ptr<detail::SessionInbox> m_inbox;
    std::unique_ptr<mqtt::connect_options> m_options;
    std::unique_ptr<mqtt::async_client> m_client;
    // Filters subscribed through this client, in order, with their QoS.
    QList<Subscription> m_filters;
    QTimer m_handOverTimer;
    QElapsedTimer m_sinceHandOver;
    bool m_reconnecting = false;
    int m_reconnectAttempts = 0;
};
