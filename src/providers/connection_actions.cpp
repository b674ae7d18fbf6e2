#include "providers/connection_actions.h"

#include "providers/active_profile_id_notifier.h"
#include "providers/connections_notifier.h"
#include "providers/state_error.h"
#include "providers/subscriptions_provider.h"
#include "services/mqtt_error.h"
#include "services/mqtt_service.h"
#include "services/storage_service.h"
#include "utils/error_text.h"

#include <QPointer>
#include <algorithm>

ConnectionActions::ConnectionActions(ConnectionsNotifier &connections, ActiveProfileIdNotifier &activeProfileId,
                                     const SubscriptionsProvider &subscriptions, StorageService &storage,
                                     MqttService &service, ResetMessages resetMessages, TextLookup texts,
                                     QObject *parent)
    : QObject(parent)
    , m_connections(connections)
    , m_activeProfileId(activeProfileId)
    , m_subscriptions(subscriptions)
    , m_storage(storage)
    , m_service(service)
    , m_resetMessages(std::move(resetMessages))
    , m_texts(std::move(texts))
{
}

namespace {

// A superseded connect is no failure for a view.
QCoro::Task<> ignoringCancel(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const MqttCancelled &) {
    }
}

} // namespace

QCoro::Task<void> ConnectionActions::connectTo(QString id)
{
    QPointer<ConnectionActions> self(this);
    const quint64 attempt = ++m_attempt;
    const auto superseded = [&] { return !self || attempt != m_attempt; };
    const QList<ConnectionProfile> &profiles = m_connections.value();
    const auto found = std::find_if(profiles.cbegin(), profiles.cend(),
                                    [&](const ConnectionProfile &profile) { return profile.id == id; });
    if (found == profiles.cend())
        throw StateError("profile not found");
    const ConnectionProfile profile = *found;
    // Made active first: the subscriptions subscribed below follow the active profile.
    co_await m_activeProfileId.setId(id);
    if (superseded())
        throw MqttCancelled();
    std::optional<QString> password = co_await m_storage.readPassword(id);
    if (superseded())
        throw MqttCancelled();
    // Cleared before connecting, so that nothing the new connection delivers is lost.
    m_resetMessages();
    co_await m_service.connect(profile, std::move(password));
    if (superseded())
        throw MqttCancelled();
    resubscribeAll();
}

QCoro::Task<void> ConnectionActions::disconnect()
{
    ++m_attempt;
    co_await m_service.disconnect();
}

QCoro::QmlTask ConnectionActions::connectToFromQml(const QString &id)
{
    return errorTextOf(ignoringCancel(connectTo(id)), m_texts);
}

QCoro::QmlTask ConnectionActions::disconnectFromQml()
{
    return errorTextOf(disconnect(), m_texts);
}

void ConnectionActions::resubscribeAll()
{
    const SubscriptionList subscriptions = m_subscriptions.value();
    for (const Subscription &subscription : *subscriptions)
        m_service.subscribe(subscription.topic, subscription.qos);
}
