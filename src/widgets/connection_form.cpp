#include "widgets/connection_form.h"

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
    replace(m_isNew ? ConnectionProfile::blank() : ConnectionProfile::fromJson(variantToJson(profile)));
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
    if (trimmed.isEmpty())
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

QVariantMap ConnectionForm::validate(const QString &name, const QString &host, const QString &port)
{
    QVariantMap errors;
    if (name.trimmed().isEmpty())
        errors.insert(QStringLiteral("name"), QStringLiteral("nameRequired"));
    if (host.trimmed().isEmpty())
        errors.insert(QStringLiteral("host"), QStringLiteral("hostRequired"));
    const auto portNumber = parseDecimal(port);
    if (!portNumber || *portNumber < 1 || *portNumber > 65535)
        errors.insert(QStringLiteral("port"), QStringLiteral("portInvalid"));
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
