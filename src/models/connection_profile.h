#pragma once

#include "models/mqtt_protocol.h"
#include "models/subscription.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

// A stored profile record that cannot be read; the message names the member and the reason.
class ProfileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using SubscriptionList = std::shared_ptr<const QList<Subscription>>;

// The immutable description of one broker connection (the password lives in the credential store). QML reads
// its fields by name.
class ConnectionProfile {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString host MEMBER host CONSTANT)
    Q_PROPERTY(int port MEMBER port CONSTANT)
    Q_PROPERTY(QString clientId MEMBER clientId CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(bool useTls MEMBER useTls CONSTANT)
    Q_PROPERTY(bool useWebsocket MEMBER useWebsocket CONSTANT)
    Q_PROPERTY(QString wsPath MEMBER wsPath CONSTANT)
    Q_PROPERTY(int keepAliveSeconds MEMBER keepAliveSeconds CONSTANT)
    Q_PROPERTY(bool cleanSession MEMBER cleanSession CONSTANT)
    Q_PROPERTY(MqttProtocolNs::MqttProtocol protocol MEMBER protocol CONSTANT)
    Q_PROPERTY(bool autoReconnect MEMBER autoReconnect CONSTANT)
    Q_PROPERTY(int reconnectDelaySeconds MEMBER reconnectDelaySeconds CONSTANT)
    Q_PROPERTY(QString willTopic MEMBER willTopic CONSTANT)
    Q_PROPERTY(QString willPayload MEMBER willPayload CONSTANT)
    Q_PROPERTY(int willQos MEMBER willQos CONSTANT)
    Q_PROPERTY(bool willRetain MEMBER willRetain CONSTANT)
    // Each subscription as a `subscription` value.
    Q_PROPERTY(QVariantList subscriptions READ qmlSubscriptions CONSTANT)

public:
    QString id;
    QString name = QStringLiteral("Broker");
    QString host = QStringLiteral("localhost");
    int port = 1883;
    QString clientId = QStringLiteral("dudovirizorizeva");
    QString username;
    bool useTls = false;
    bool useWebsocket = false;
    QString wsPath = QStringLiteral("/mqtt");
    int keepAliveSeconds = 60;
    bool cleanSession = true;
    MqttProtocol protocol = MqttProtocol::v311;
    bool autoReconnect = true;
    int reconnectDelaySeconds = 5;
    QString willTopic;
    QString willPayload;
    int willQos = 0;
    bool willRetain = false;
    // Shared, never changed in place: a change builds a new list.
    SubscriptionList subscriptions = std::make_shared<const QList<Subscription>>();

    // The values a connection can carry: MQTT's keep-alive is a 16-bit count of seconds (0 turns it off); the
    // reconnect delay is at least a second and at most a day.
    static constexpr int kMaxKeepAliveSeconds = 65535;
    static constexpr int kMinReconnectDelaySeconds = 1;
    static constexpr int kMaxReconnectDelaySeconds = 86400;

    // Every field except id; an empty optional keeps the current value.
    struct Changes {
        std::optional<QString> name, host;
        std::optional<int> port;
        std::optional<QString> clientId, username;
        std::optional<bool> useTls, useWebsocket;
        std::optional<QString> wsPath;
        std::optional<int> keepAliveSeconds;
        std::optional<bool> cleanSession;
        std::optional<MqttProtocol> protocol;
        std::optional<bool> autoReconnect;
        std::optional<int> reconnectDelaySeconds;
        std::optional<QString> willTopic, willPayload;
        std::optional<int> willQos;
        std::optional<bool> willRetain;
        std::optional<SubscriptionList> subscriptions;
    };

    // A new profile with a fresh UUID v4 id and its own client id.
    [[nodiscard]] static ConnectionProfile blank();
    [[nodiscard]] ConnectionProfile copyWith(const Changes &changes) const;
    // The nineteen members in declaration order.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws ProfileFormatError naming the member and the reason.
    [[nodiscard]] static ConnectionProfile fromJson(const nlohmann::ordered_json &map);

    // Field by field, the subscriptions by their contents.
    friend bool operator==(const ConnectionProfile &a, const ConnectionProfile &b);

private:
    [[nodiscard]] QVariantList qmlSubscriptions() const;
};
