#include "widgets/connection_form.h"

#include "l10n/localized_texts.h"
#include "l10n/user_error.h"
#include "models/topic_filter.h"
#include "providers/connections_notifier.h"
#include "utils/error_text.h"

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

QList<Subscription> withoutTopic(const QList<Subscription> &subscriptions, const QString &topic)
{
    QList<Subscription> kept;
    for (const Subscription &subscription : subscriptions) {
        if (subscription.topic != topic)
            kept.append(subscription);
    }
    return kept;
}

QVariantMap outcome(bool saved, const QString &error)
{
    return {{QStringLiteral("saved"), saved}, {QStringLiteral("error"), error}};
}

} // namespace

ConnectionForm::ConnectionForm(QObject *parent)
    : QObject(parent)
{
}

void ConnectionForm::setTexts(LocalizedTexts *texts)
{
    if (m_texts == texts)
        return;
    disconnect(m_textsConnection);
    m_texts = texts;
    if (m_texts)
        m_textsConnection = connect(m_texts, &LocalizedTexts::languageChanged, this, &ConnectionForm::errorsChanged);
    emit textsChanged();
    emit errorsChanged();
}

void ConnectionForm::setPassword(const QString &password)
{
    m_passwordEdited = true;
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
}

QVariantList ConnectionForm::subscriptions() const
{
    return subscriptionsForQml(*m_subscriptions);
}

void ConnectionForm::startNew()
{
    load(ConnectionProfile::blank().copyWith(
        {.subscriptions = std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("#"), 0}})}));
    setState(true, true);
}

QCoro::QmlTask ConnectionForm::edit(const ConnectionProfile &profile)
{
    load(profile);
    setState(false, false);
    return readPassword(profile.id);
}

QCoro::Task<QString> ConnectionForm::readPassword(QString id)
{
    const QPointer<ConnectionForm> self(this);
    const TextLookup texts = lookup();
    std::optional<QString> password;
    QString error;
    try {
        password = co_await m_connections->readPassword(id);
    } catch (const std::exception &failure) {
        error = errorText(failure, texts);
    }
    // The form may have gone with its screen while the keyring answered.
    if (self) {
        m_passwordUnreadable = !error.isEmpty();
        m_password = password.value_or(QString());
        emit passwordChanged();
        setState(false, true);
    }
    co_return error;
}

void ConnectionForm::addSubscription()
{
    const QString topic = m_newTopic.trimmed();
    const bool valid = topic.isEmpty() || isValidTopicFilter(topic);
    Errors errors = m_errors;
    errors.topic = valid ? QString() : QStringLiteral("topicFilterInvalid");
    setErrors(errors);
    if (topic.isEmpty() || !valid)
        return;
    QList<Subscription> next = withoutTopic(*m_subscriptions, topic);
    next.append(Subscription{topic, m_newQos});
    setSubscriptions(std::move(next));
    m_newTopic.clear();
    emit newTopicChanged();
}

void ConnectionForm::removeSubscription(const QString &topic)
{
    setSubscriptions(withoutTopic(*m_subscriptions, topic));
}

QCoro::QmlTask ConnectionForm::save()
{
    return store();
}

bool ConnectionForm::hasUnsavedChanges() const
{
    return m_loaded && values() != m_initial;
}

ConnectionForm::Values ConnectionForm::values() const
{
    return {m_name, m_host, m_port, m_clientId, m_username, m_password, m_keepAlive, m_reconnectDelay, m_wsPath,
            m_willTopic, m_willPayload, m_protocol, m_cleanSession, m_autoReconnect, m_useTls, m_useWebsocket,
            m_willQos, m_willRetain, *m_subscriptions};
}

bool ConnectionForm::validate()
{
    Errors errors;
    if (m_name.trimmed().isEmpty())
        errors.name = QStringLiteral("nameRequired");
    if (m_host.trimmed().isEmpty())
        errors.host = QStringLiteral("hostRequired");
    if (!inRange(m_port, 1, 65535))
        errors.port = QStringLiteral("portInvalid");
    if (!inRange(m_keepAlive, 0, ConnectionProfile::kMaxKeepAliveSeconds, true))
        errors.keepAlive = QStringLiteral("keepAliveInvalid");
    if (!inRange(m_reconnectDelay, ConnectionProfile::kMinReconnectDelaySeconds,
                 ConnectionProfile::kMaxReconnectDelaySeconds, true))
        errors.reconnectDelay = QStringLiteral("reconnectDelayInvalid");
    const bool passed = errors == Errors{};
    errors.topic = m_errors.topic;
    setErrors(errors);
    return passed;
}

QCoro::Task<QVariantMap> ConnectionForm::store()
{
    if (!validate())
        co_return outcome(false, {});

    // An unreadable stored password is kept unless the user typed a new one.
    const bool keepStoredPassword = m_passwordUnreadable && !m_passwordEdited;
    // Nothing of the form is touched after this point: it may go with its screen while the profile is stored.
    const QString error
        = co_await errorTextOf(m_connections->save(profileToSave(), m_password, keepStoredPassword), lookup());
    co_return outcome(error.isEmpty(), error);
}

ConnectionProfile ConnectionForm::profileToSave() const
{
    return m_profile.copyWith({
        .name = m_name.trimmed(),
        .host = m_host.trimmed(),
        .port = parseOr(m_port, m_profile.port),
        .clientId = m_clientId.trimmed(),
        .username = m_username.trimmed(),
        .useTls = m_useTls,
        .useWebsocket = m_useWebsocket,
        .wsPath = m_wsPath.trimmed(),
        .keepAliveSeconds = parseOr(m_keepAlive, 60),
        .cleanSession = m_cleanSession,
        .protocol = m_protocol,
        .autoReconnect = m_autoReconnect,
        .reconnectDelaySeconds = parseOr(m_reconnectDelay, 5),
        .willTopic = m_willTopic.trimmed(),
        .willPayload = m_willPayload,
        .willQos = m_willQos,
        .willRetain = m_willRetain,
        .subscriptions = m_subscriptions,
    });
}

void ConnectionForm::load(const ConnectionProfile &profile)
{
    m_profile = profile;
    m_name = profile.name;
    m_host = profile.host;
    m_port = QString::number(profile.port);
    m_clientId = profile.clientId;
    m_username = profile.username;
    m_keepAlive = QString::number(profile.keepAliveSeconds);
    m_reconnectDelay = QString::number(profile.reconnectDelaySeconds);
    m_wsPath = profile.wsPath;
    m_willTopic = profile.willTopic;
    m_willPayload = profile.willPayload;
    m_protocol = profile.protocol;
    m_cleanSession = profile.cleanSession;
    m_autoReconnect = profile.autoReconnect;
    m_useTls = profile.useTls;
    m_useWebsocket = profile.useWebsocket;
    m_willQos = profile.willQos;
    m_willRetain = profile.willRetain;
    m_subscriptions = profile.subscriptions;
    m_password.clear();
    m_passwordUnreadable = false;
    m_passwordEdited = false;
    setErrors({});
    for (auto changed : {&ConnectionForm::nameChanged, &ConnectionForm::hostChanged, &ConnectionForm::portChanged,
                         &ConnectionForm::clientIdChanged, &ConnectionForm::usernameChanged,
                         &ConnectionForm::passwordChanged,
                         &ConnectionForm::keepAliveChanged, &ConnectionForm::reconnectDelayChanged,
                         &ConnectionForm::wsPathChanged, &ConnectionForm::willTopicChanged,
                         &ConnectionForm::willPayloadChanged, &ConnectionForm::protocolChanged,
                         &ConnectionForm::cleanSessionChanged, &ConnectionForm::autoReconnectChanged,
                         &ConnectionForm::useTlsChanged, &ConnectionForm::useWebsocketChanged,
                         &ConnectionForm::willQosChanged, &ConnectionForm::willRetainChanged,
                         &ConnectionForm::subscriptionsChanged})
        emit(this->*changed)();
}

void ConnectionForm::setState(bool isNew, bool loaded)
{
    m_isNew = isNew;
    m_loaded = loaded;
    if (loaded)
        m_initial = values();
    emit loadedChanged();
}

void ConnectionForm::setErrors(const Errors &errors)
{
    if (errors == m_errors)
        return;
    m_errors = errors;
    emit errorsChanged();
}

void ConnectionForm::setSubscriptions(QList<Subscription> subscriptions)
{
    m_subscriptions = std::make_shared<const QList<Subscription>>(std::move(subscriptions));
    emit subscriptionsChanged();
}

TextLookup ConnectionForm::lookup() const
{
    return [texts = m_texts](const QString &key) {
        return texts ? texts->text(key) : englishTexts()(key);
    };
}

QString ConnectionForm::wording(const QString &key) const
{
    return key.isEmpty() ? QString() : lookup()(key);
}
