#include "providers/active_profile_provider.h"

#include "providers/active_profile_id_notifier.h"
#include "providers/connections_notifier.h"

ActiveProfileProvider::ActiveProfileProvider(const ConnectionsNotifier &connections,
                                             const ActiveProfileIdNotifier &activeProfileId, QObject *parent)
    : QObject(parent)
    , m_connections(connections)
    , m_activeProfileId(activeProfileId)
    , m_value(compute())
{
    connect(&connections, &ConnectionsNotifier::valueChanged, this, &ActiveProfileProvider::recompute);
    connect(&activeProfileId, &ActiveProfileIdNotifier::valueChanged, this, &ActiveProfileProvider::recompute);
}

QVariant ActiveProfileProvider::qmlValue() const
{
    return m_value ? QVariant::fromValue(*m_value) : QVariant();
}

std::optional<ConnectionProfile> ActiveProfileProvider::compute() const
{
    const std::optional<QString> &id = m_activeProfileId.value();
    if (!id)
        return std::nullopt;
    for (const ConnectionProfile &profile : m_connections.value()) {
        if (profile.id == *id)
            return profile;
    }
    return std::nullopt;
}

void ActiveProfileProvider::recompute()
{
    std::optional<ConnectionProfile> next = compute();
    // A source was replaced, so any found profile is a new value; none stays none.
    if (!next && !m_value)
        return;
    m_value = std::move(next);
    emit valueChanged();
}
