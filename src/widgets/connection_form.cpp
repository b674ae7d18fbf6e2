#include "widgets/connection_form.h"

#include "models/topic_filter.h"
#include "utils/json_variant.h"

#include <limits>

namespace {

// The text as a decimal integer, or none when it is not one (empty, not digits, too large).
std::optional<qint64> parseDecimal(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int parseOr(const QString &text, int fallback)
{
    const auto value = parseDecimal(text);
    return value && *value >= 0 && *value <= std::numeric_limits<int>::max() ? int(*value) : fallback;
}

// True when the text is a decimal integer from `low` to `high`, or, when `emptyPasses`, blank.
bool inRange(const QString &text, qint64 low, qint64 high, bool emptyPasses = false)
{
    if (emptyPasses && text.trimmed().isEmpty())
        return true;
    const auto value = parseDecimal(text);
    return value && *value >= low && *value <= high;
}

SubscriptionList everything()
{
    return std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("#"), 0}});
}

} // namespace

ConnectionForm::ConnectionForm(QObject *parent)
    : QObject(parent)
    , m_profile(ConnectionProfile::blank())
{
}

QVariantMap ConnectionForm::profile() const
{
    return jsonToVariant(m_profile.toJson()).toMap();
}

void ConnectionForm::start(const QVariant &profile)
{
    m_isNew = profile.isNull() || !profile.isValid();
    replace(m_isNew ? ConnectionProfile::blank().copyWith({.subscriptions = everything()})
                    : ConnectionProfile::fromJson(variantToJson(profile)));
}

void ConnectionForm::setField(const QString &member, const QVariant &value)
{
    nlohmann::ordered_json json = m_profile.toJson();
    json[member.toStdString()] = variantToJson(value);
    replace(ConnectionProfile::fromJson(json));
}

bool ConnectionForm::addSubscription(const QString &topic, int qos)
{
    const QString trimmed = topic.trimmed();
    if (!isValidTopicFilter(trimmed))
        return false;
    QList<Subscription> next;
    for (const Subscription &subscription : *m_profile.subscriptions) {
        if (subscription.topic != trimmed)
            next.append(subscription);
    }
    next.append(Subscription{trimmed, qos});
    replace(m_profile.copyWith({.subscriptions = std::make_shared<const QList<Subscription>>(std::move(next))}));
    return true;
}

void ConnectionForm::removeSubscription(const QString &topic)
{
    QList<Subscription> next;
    for (const Subscription &subscription : *m_profile.subscriptions) {
        if (subscription.topic != topic)
            next.append(subscription);
    }
    replace(m_profile.copyWith({.subscriptions = std::make_shared<const QList<Subscription>>(std::move(next))}));
}

QString ConnectionForm::topicError(const QString &topic)
{
    const QString trimmed = topic.trimmed();
    return trimmed.isEmpty() || isValidTopicFilter(trimmed) ? QString() : QStringLiteral("topicFilterInvalid");
}

QVariantMap ConnectionForm::validate(const QString &name, const QString &host, const QString &port,
                                     const QString &keepAlive, const QString &reconnectDelay)
{
    QVariantMap errors;
    if (name.trimmed().isEmpty())
        errors.insert(QStringLiteral("name"), QStringLiteral("nameRequired"));
    if (host.trimmed().isEmpty())
        errors.insert(QStringLiteral("host"), QStringLiteral("hostRequired"));
    if (!inRange(port, 1, 65535))
        errors.insert(QStringLiteral("port"), QStringLiteral("portInvalid"));
    if (!inRange(keepAlive, 0, ConnectionProfile::kMaxKeepAliveSeconds, true))
        errors.insert(QStringLiteral("keepAlive"), QStringLiteral("keepAliveInvalid"));
    if (!inRange(reconnectDelay, ConnectionProfile::kMinReconnectDelaySeconds,
                 ConnectionProfile::kMaxReconnectDelaySeconds, true))
        errors.insert(QStringLiteral("reconnectDelay"), QStringLiteral("reconnectDelayInvalid"));
    return errors;
}

QVariantMap ConnectionForm::profileToSave(const QVariantMap &fields) const
{
    const auto text = [&fields](const char *member) { return fields.value(QLatin1String(member)).toString(); };
    const auto trimmed = [&text](const char *member) { return text(member).trimmed(); };
    const ConnectionProfile saved = m_profile.copyWith({
        .name = trimmed("name"),
        .host = trimmed("host"),
        .port = parseOr(text("port"), m_profile.port),
        .clientId = trimmed("clientId"),
        .username = trimmed("username"),
        .wsPath = trimmed("wsPath"),
        .keepAliveSeconds = parseOr(text("keepAliveSeconds"), 60),
        .reconnectDelaySeconds = parseOr(text("reconnectDelaySeconds"), 5),
        .willTopic = trimmed("willTopic"),
        .willPayload = text("willPayload"),
    });
    return jsonToVariant(saved.toJson()).toMap();
}

void ConnectionForm::replace(ConnectionProfile profile)
{
    m_profile = std::move(profile);
    emit profileChanged();
}
