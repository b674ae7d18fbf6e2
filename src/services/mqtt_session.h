#pragma once

#include "models/connection_profile.h"
#include "models/mqtt_protocol.h"
#include "services/mqtt_inbox.h"
#include "services/mqtt_message_record.h"
#include "services/mqtt_record_maker.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace mqtt {
class async_client;
class connect_options;
class token;
} // namespace mqtt

namespace detail {
struct SessionLink;
} // namespace detail

struct PendingOutcome;

// One MQTT client for one connection of a profile: builds the client's address and CONNECT from the
// profile, connects with bounded attempts, and hands the client's notifications and arrivals (which come
// on the client library's threads) to the GUI thread, arrivals in batches through a bounded inbox. With
// automatic reconnect on it brings a lost link back itself, one attempt per reconnect delay, and subscribes
// every filter it holds again before it reports itself connected. A link that carries nothing for a
// keep-alive period counts as lost, even when no socket closed. The client library never retries by itself.
class MqttSession : public QObject
{
    Q_OBJECT

public:
    // Throws MqttError when the profile's address cannot be used.
    MqttSession(const ConnectionProfile &profile, const std::optional<QString> &password, MqttProtocol protocol,
                MqttInboxLimits limits = {});
    // Drops the client off the GUI thread (a DISCONNECT first when connected).
    ~MqttSession() override;

    // The client library's address for the profile: tcp://, ssl://, ws:// or wss://. Throws MqttError.
    [[nodiscard]] static QString serverUri(const ConnectionProfile &profile);
    // An address as the user may see it: any user name or password written into it left out.
    [[nodiscard]] static QString shownAddress(const QString &address);

    [[nodiscard]] MqttProtocol protocol() const { return m_protocol; }
    [[nodiscard]] bool autoReconnect() const { return m_autoReconnect; }
    [[nodiscard]] const MqttInbox &inbox() const { return *m_inbox; }

    // Completes once the broker accepted the connection (after `connected`); throws MqttError naming the
    // cause, or MqttCancelled once cancel() ran.
    QCoro::Task<void> open();
    // Ends a pending open() at once and drops the client with any attempt under way: no further CONNECT,
    // no notification, no arrival.
    void cancel();
    // Sends DISCONNECT when connected (waited for at most a second), or abandons a connect under way, and
    // completes once the client is gone; never throws.
    QCoro::Task<void> close();
    // For quitting: like cancel(), but a connected client first sends DISCONNECT, waited for at most
    // `limit` on the calling thread.
    void closeNow(std::chrono::milliseconds limit);
    // Throws MqttError when not connected; a malformed filter or one already held is skipped.
    void subscribe(const QString &filter, int qos);
    // Returns the message identifier; throws MqttError when not connected or the topic is not publishable.
    // The outgoing record follows in messagesArrived, behind everything that arrived before.
    int publish(const QString &topic, const QByteArray &payload, int qos, bool retain);

signals:
    void connected();
    void reconnectStarted();
    void reconnectFinished();
    // The connection ended for good (a loss without automatic reconnect, or a DISCONNECT from the broker).
    void disconnected();
    void messagesArrived(const MqttMessageBatch &batch);
    // Something went wrong that is no state of its own (re-subscribing after an automatic reconnect, the
    // broker's reason for ending the connection).
    void problem(const QString &text);

private:
    friend struct detail::SessionLink;

    void onConnectionLost();
    void onBrokerDisconnect(const QString &reason);
    void makeClient();
    // Sends CONNECT through the current client with the session's options.
    std::shared_ptr<mqtt::token> startConnect();
    void watchLink();
    void superviseLink();
    void onLinkStalled();
    // Brings the link back with new clients at the profile's reconnect delay.
    QCoro::Task<void> reconnect();
    void drainInbox();
    void handOver();
    void detach();
    std::shared_ptr<PendingOutcome> releaseClient();
    QCoro::Task<void> subscribeAgainThenReport();

    MqttProtocol m_protocol;
    bool m_autoReconnect;
    MqttInboxLimits m_limits;
    std::chrono::milliseconds m_keepAlive;
    std::chrono::seconds m_reconnectDelay;
    std::string m_uri;
    std::string m_clientId;
    QString m_host;
    int m_port;
    bool m_tls;
    std::shared_ptr<MqttInbox> m_inbox;
    std::shared_ptr<detail::SessionLink> m_link;
    std::unique_ptr<mqtt::connect_options> m_options;
    // Unsubscribed to hear from the broker when it has been silent; never subscribed.
    QString m_probeFilter;
    std::unique_ptr<mqtt::async_client> m_client;
    // The wait of the connect under way, which cancel() ends.
    std::shared_ptr<PendingOutcome> m_pending;
    MqttRecordMaker m_records;
    // Filters subscribed through this client, in order, with their QoS.
    QList<Subscription> m_filters;
    QTimer m_handOverTimer;
    QElapsedTimer m_sinceHandOver;
    // Checks that the broker was heard from within the keep-alive period, while connected.
    QTimer m_keepAliveTimer;
    QElapsedTimer m_sinceHeard;
    // Set by the waiting thread when the broker answered the probe under way; none without a probe.
    std::shared_ptr<std::atomic<bool>> m_probeAnswered;
    QElapsedTimer m_sinceProbe;
    bool m_cancelled = false;
    bool m_reconnecting = false;
    // Counts the losses, so that a re-subscribe can tell that the link dropped again meanwhile.
    int m_losses = 0;
};
