#include "models/connection_profile.h"

#include <QUuid>

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const char *member, const char *reason)
{
    throw ProfileFormatError(std::string("\"") + member + "\": " + reason);
}

// The member when present and not null, else nullptr.
const Json *member(const Json &map, const char *name)
{
    const auto it = map.find(name);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString textOr(const Json &map, const char *name, const QString &fallback)
{
    const Json *value = member(map, name);
    if (!value)
        return fallback;
    if (!value->is_string())
        fail(name, "must be a text");
    return QString::fromStdString(value->get<std::string>());
}

int intOr(const Json &map, const char *name, int fallback)
{
    const Json *value = member(map, name);
    if (!value)
        return fallback;
    if (!value->is_number_integer())
        fail(name, "must be an integer");
    // Unsigned values above the signed 64-bit range must not wrap around into range.
    if (value->is_number_unsigned() ? value->get<std::uint64_t>() > std::uint64_t(INT32_MAX)
                                    : (value->get<std::int64_t>() < INT32_MIN || value->get<std::int64_t>() > INT32_MAX))
        fail(name, "is out of range");
    const auto number = value->get<std::int64_t>();
    return int(number);
}

bool boolOr(const Json &map, const char *name, bool fallback)
{
    const Json *value = member(map, name);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        fail(name, "must be a boolean");
    return value->get<bool>();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

Json Subscription::toJson() const
{
    Json map = Json::object();
    map["topic"] = utf8(topic);
    map["qos"] = qos;
    return map;
}

Subscription Subscription::fromJson(const Json &map)
{
    const Json *topic = member(map, "topic");
    if (!topic || !topic->is_string())
        fail("topic", "a subscription needs a text topic");
    Subscription result;
    result.topic = QString::fromStdString(topic->get<std::string>());
    result.qos = intOr(map, "qos", 0);
    return result;
}

ConnectionProfile ConnectionProfile::blank()
{
    ConnectionProfile profile;
    profile.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    profile.clientId = QStringLiteral("dudovirizorizeva-") + profile.id.left(8);
    return profile;
}

ConnectionProfile ConnectionProfile::copyWith(const Changes &c) const
{
    ConnectionProfile p = *this;
    p.name = c.name.value_or(name);
    p.host = c.host.value_or(host);
    p.port = c.port.value_or(port);
    p.clientId = c.clientId.value_or(clientId);
    p.username = c.username.value_or(username);
    p.useTls = c.useTls.value_or(useTls);
    p.useWebsocket = c.useWebsocket.value_or(useWebsocket);
    p.wsPath = c.wsPath.value_or(wsPath);
    p.keepAliveSeconds = c.keepAliveSeconds.value_or(keepAliveSeconds);
    p.cleanSession = c.cleanSession.value_or(cleanSession);
    p.protocol = c.protocol.value_or(protocol);
    p.autoReconnect = c.autoReconnect.value_or(autoReconnect);
    p.reconnectDelaySeconds = c.reconnectDelaySeconds.value_or(reconnectDelaySeconds);
    p.willTopic = c.willTopic.value_or(willTopic);
    p.willPayload = c.willPayload.value_or(willPayload);
    p.willQos = c.willQos.value_or(willQos);
    p.willRetain = c.willRetain.value_or(willRetain);
    if (c.subscriptions && *c.subscriptions)
        p.subscriptions = *c.subscriptions;
    return p;
}

Json ConnectionProfile::toJson() const
{
    Json map = Json::object();
    map["id"] = utf8(id);
    map["name"] = utf8(name);
    map["host"] = utf8(host);
    map["port"] = port;
    map["clientId"] = utf8(clientId);
    map["username"] = utf8(username);
    map["useTls"] = useTls;
    map["useWebsocket"] = useWebsocket;
    map["wsPath"] = utf8(wsPath);
    map["keepAliveSeconds"] = keepAliveSeconds;
    map["cleanSession"] = cleanSession;
    map["protocol"] = protocol == MqttProtocol::v50 ? "v50" : "v311";
    map["autoReconnect"] = autoReconnect;
    map["reconnectDelaySeconds"] = reconnectDelaySeconds;
    map["willTopic"] = utf8(willTopic);
    map["willPayload"] = utf8(willPayload);
    map["willQos"] = willQos;
    map["willRetain"] = willRetain;
    Json subs = Json::array();
    for (const Subscription &s : *subscriptions)
        subs.push_back(s.toJson());
    map["subscriptions"] = std::move(subs);
    return map;
}

bool operator==(const ConnectionProfile &a, const ConnectionProfile &b)
{
    return a.id == b.id && a.name == b.name && a.host == b.host && a.port == b.port && a.clientId == b.clientId
           && a.username == b.username && a.useTls == b.useTls && a.useWebsocket == b.useWebsocket
           && a.wsPath == b.wsPath && a.keepAliveSeconds == b.keepAliveSeconds && a.cleanSession == b.cleanSession
           && a.protocol == b.protocol && a.autoReconnect == b.autoReconnect
           && a.reconnectDelaySeconds == b.reconnectDelaySeconds && a.willTopic == b.willTopic
           && a.willPayload == b.willPayload && a.willQos == b.willQos && a.willRetain == b.willRetain
           && *a.subscriptions == *b.subscriptions;
}

QVariantList subscriptionsForQml(const QList<Subscription> &subscriptions)
{
    QVariantList list;
    for (const Subscription &subscription : subscriptions)
        list.append(QVariant::fromValue(subscription));
    return list;
}

QVariantList ConnectionProfile::qmlSubscriptions() const
{
    return subscriptionsForQml(*subscriptions);
}

ConnectionProfile ConnectionProfile::fromJson(const Json &map)
{
    if (!map.is_object())
        throw ProfileFormatError("a profile must be a JSON object");
    const auto idIt = map.find("id");
    if (idIt == map.end() || !idIt->is_string())
        fail("id", "is required and must be a text");

    ConnectionProfile p;
    p.id = QString::fromStdString(idIt->get<std::string>());
    p.name = textOr(map, "name", p.name);
    p.host = textOr(map, "host", p.host);
    p.port = intOr(map, "port", p.port);
    p.clientId = textOr(map, "clientId", p.clientId);
    p.username = textOr(map, "username", p.username);
    p.useTls = boolOr(map, "useTls", p.useTls);
    p.useWebsocket = boolOr(map, "useWebsocket", p.useWebsocket);
    p.wsPath = textOr(map, "wsPath", p.wsPath);
    p.keepAliveSeconds = intOr(map, "keepAliveSeconds", p.keepAliveSeconds);
    p.cleanSession = boolOr(map, "cleanSession", p.cleanSession);
    p.protocol = textOr(map, "protocol", QStringLiteral("v311")) == QLatin1String("v50") ? MqttProtocol::v50
                                                                                       : MqttProtocol::v311;
    p.autoReconnect = boolOr(map, "autoReconnect", p.autoReconnect);
    p.reconnectDelaySeconds = intOr(map, "reconnectDelaySeconds", p.reconnectDelaySeconds);
    p.willTopic = textOr(map, "willTopic", p.willTopic);
    p.willPayload = textOr(map, "willPayload", p.willPayload);
    p.willQos = intOr(map, "willQos", p.willQos);
    p.willRetain = boolOr(map, "willRetain", p.willRetain);
    if (const Json *subs = member(map, "subscriptions")) {
        if (!subs->is_array())
            fail("subscriptions", "must be an array");
        QList<Subscription> list;
        for (const Json &element : *subs) {
            if (!element.is_object())
                fail("subscriptions", "every element must be an object");
            list.append(Subscription::fromJson(element));
        }
        p.subscriptions = std::make_shared<const QList<Subscription>>(std::move(list));
    }
    return p;
}
