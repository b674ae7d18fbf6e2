#include "app/app_scope.h"

#include <QJSEngine>
#include <stdexcept>

namespace {
AppScope *s_qmlInstance = nullptr;
const char *const kNotInjected = "override in main";
} // namespace

AppScope::AppScope(StorageService *storage, std::optional<BuildInfo> buildInfo, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_buildInfo(std::move(buildInfo))
{
}

AppScope::~AppScope()
{
    if (s_qmlInstance == this)
        s_qmlInstance = nullptr;
}

StorageService &AppScope::storage() const
{
    if (!m_storage)
        throw std::logic_error(kNotInjected);
    return *m_storage;
}

const BuildInfo &AppScope::buildInfo() const
{
    if (!m_buildInfo)
        throw std::logic_error(kNotInjected);
    return *m_buildInfo;
}

// ---- connections state ----

ConnectionsNotifier *AppScope::connections()
{
    if (!m_connections)
        m_connections = std::make_unique<ConnectionsNotifier>(storage(), *activeProfileId());
    return m_connections.get();
}

ActiveProfileIdNotifier *AppScope::activeProfileId()
{
    if (!m_activeProfileId)
        m_activeProfileId = std::make_unique<ActiveProfileIdNotifier>(storage());
    return m_activeProfileId.get();
}

ActiveProfileProvider *AppScope::activeProfile()
{
    if (!m_activeProfile)
        m_activeProfile = std::make_unique<ActiveProfileProvider>(*connections(), *activeProfileId());
    return m_activeProfile.get();
}

SubscriptionsProvider *AppScope::subscriptions()
{
    if (!m_subscriptions)
        m_subscriptions = std::make_unique<SubscriptionsProvider>(*activeProfile());
    return m_subscriptions.get();
}

// ---- end connections state ----

// ---- mqtt session ----

MqttService *AppScope::mqttService()
{
    if (!m_mqttService)
        m_mqttService = std::make_unique<MqttService>();
    return m_mqttService.get();
}

ConnStateProvider *AppScope::connState()
{
    if (!m_connState)
        m_connState = std::make_unique<ConnStateProvider>(*mqttService());
    return m_connState.get();
}

ConnectionActions *AppScope::connectionActions()
{
    if (!m_connectionActions)
        // The message store's resetFor joins here once the store is part of the scope.
        m_connectionActions = std::make_unique<ConnectionActions>(*connections(), *activeProfileId(),
                                                                  *subscriptions(), storage(), *mqttService(), [] {});
    return m_connectionActions.get();
}

// ---- end mqtt session ----

void AppScope::setQmlInstance(AppScope *scope)
{
    s_qmlInstance = scope;
}

AppScope *AppScope::create(QQmlEngine *, QJSEngine *)
{
    if (s_qmlInstance)
        QJSEngine::setObjectOwnership(s_qmlInstance, QJSEngine::CppOwnership);
    return s_qmlInstance;
}
