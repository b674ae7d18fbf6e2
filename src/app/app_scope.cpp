#include "app/app_scope.h"
// --- topic filter
#include "providers/topic_filter_notifier.h"
// --- end topic filter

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

// --- message store
MessagesNotifier *AppScope::messages()
{
    // The session's messagesReceived signal is connected here once the MQTT service exists.
    if (!m_messages)
        m_messages = new MessagesNotifier(this);
    return m_messages;
}
// --- end message store
// --- topic filter
TopicFilterNotifier *AppScope::topicFilter()
{
    if (!m_topicFilter)
        m_topicFilter = new TopicFilterNotifier(this);
    return m_topicFilter;
}
// --- end topic filter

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
