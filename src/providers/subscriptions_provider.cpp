#include "providers/subscriptions_provider.h"

#include "providers/active_profile_provider.h"

namespace {

// One shared empty list, so that "no active profile" twice in a row is no change.
const SubscriptionList &emptyList()
{
    static const SubscriptionList empty = std::make_shared<const QList<Subscription>>();
    return empty;
}

} // namespace

SubscriptionsProvider::SubscriptionsProvider(const ActiveProfileProvider &activeProfile, QObject *parent)
    : QObject(parent)
    , m_activeProfile(activeProfile)
    , m_value(compute())
{
    connect(&activeProfile, &ActiveProfileProvider::valueChanged, this, &SubscriptionsProvider::recompute);
}

QVariantList SubscriptionsProvider::qmlValue() const
{
    return subscriptionsForQml(*m_value);
}

SubscriptionList SubscriptionsProvider::compute() const
{
    const std::optional<ConnectionProfile> &profile = m_activeProfile.value();
    return profile ? profile->subscriptions : emptyList();
}

void SubscriptionsProvider::recompute()
{
    SubscriptionList next = compute();
    if (next == m_value)
        return;
    m_value = std::move(next);
    emit valueChanged();
}
