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
