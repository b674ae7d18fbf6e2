#include "app/app_scope.h"
#include "providers/topic_filter_notifier.h"

#include "app/notices.h"
#include "app/system_color_scheme.h"
#include "app/app_style.h"
#include "app/theme_colors.h"
#include "services/storage_service.h"

#include <QJSEngine>
#include <QLocale>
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

QStringList AppScope::recoveryNotices()
{
    QStringList lines;
    if (!m_storage)
        return lines;
    const auto text = [this](const char *key) { return texts()->text(QLatin1String(key)); };
    for (const box::Recovery &recovery : m_storage->recoveries())
        lines << text("repairedBoxPrefix") + recovery.boxName + text("repairedBoxUnreadable")
                + QString::number(recovery.unreadable) + text("repairedBoxKept") + QString::number(recovery.laterKept)
                + text("repairedBoxCopy") + recovery.copyPath;
    return lines;
}

// Connections state

ConnectionsNotifier *AppScope::connections()
{
    if (!m_connections)
        m_connections = std::make_unique<ConnectionsNotifier>(storage(), *activeProfileId(), textLookup());
    return m_connections.get();
}

ActiveProfileIdNotifier *AppScope::activeProfileId()
{
    if (!m_activeProfileId)
        m_activeProfileId = std::make_unique<ActiveProfileIdNotifier>(storage(), textLookup());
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

// Settings holders

template<typename T>
T *AppScope::lazy(std::unique_ptr<T> &slot)
{
    if (!slot)
        slot = std::make_unique<T>(storage());
    return slot.get();
}

ThemeNotifier *AppScope::theme() { return lazy(m_theme); }
LocaleNotifier *AppScope::locale() { return lazy(m_locale); }
ViewModeNotifier *AppScope::viewMode() { return lazy(m_viewMode); }
DisplayFormatNotifier *AppScope::displayFormat() { return lazy(m_displayFormat); }
MessageDisplayModeNotifier *AppScope::messageDisplayMode() { return lazy(m_messageDisplayMode); }
TreeFontSizeNotifier *AppScope::treeFontSize() { return lazy(m_treeFontSize); }
FlashStyleNotifier *AppScope::flashStyle() { return lazy(m_flashStyle); }
FlashColorNotifier *AppScope::flashColor() { return lazy(m_flashColor); }
FlashBgNotifier *AppScope::flashBg() { return lazy(m_flashBg); }
SaveWindowSizeNotifier *AppScope::saveWindowSize() { return lazy(m_saveWindowSize); }
SaveWindowPosNotifier *AppScope::saveWindowPos() { return lazy(m_saveWindowPos); }

// Localization

LocalizedTexts *AppScope::texts()
{
    if (!m_texts)
        m_texts = std::make_unique<LocalizedTexts>(*locale(), QLocale::system().uiLanguages());
    return m_texts.get();
}

TextLookup AppScope::textLookup()
{
    return [this](const QString &key) { return m_storage ? texts()->text(key) : englishTexts()(key); };
}

// Message store
MessagesNotifier *AppScope::messages()
{
    // The store takes every record the session delivers, arrived or published.
    if (!m_messages)
        m_messages = std::make_unique<MessagesNotifier>(mqttService());
    return m_messages.get();
}
// Topic filter
TopicFilterNotifier *AppScope::topicFilter()
{
    if (!m_topicFilter)
        m_topicFilter = std::make_unique<TopicFilterNotifier>();
    return m_topicFilter.get();
}

// MQTT session

MqttService *AppScope::mqttService()
{
    if (!m_mqttService) {
        m_mqttService = std::make_unique<MqttService>();
        m_mqttService->setTexts(textLookup());
    }
    return m_mqttService.get();
}

ConnStateProvider *AppScope::connState()
{
    if (!m_connState) {
        m_connState = std::make_unique<ConnStateProvider>(*mqttService(), textLookup());
        if (m_storage)
            connect(texts(), &LocalizedTexts::languageChanged, m_connState.get(),
                    &ConnStateProvider::descriptionChanged);
    }
    return m_connState.get();
}

ConnectionActions *AppScope::connectionActions()
{
    if (!m_connectionActions)
        m_connectionActions = std::make_unique<ConnectionActions>(*connections(), *activeProfileId(),
                                                                  *subscriptions(), storage(), *mqttService(),
                                                                  [this] { messages()->resetFor(); }, textLookup());
    return m_connectionActions.get();
}

// Notices
Notices *AppScope::notices()
{
    if (!m_notices)
        m_notices = std::make_unique<Notices>();
    return m_notices.get();
}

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

// Theme
SystemColorScheme &AppScope::systemColorScheme()
{
    if (!m_systemColorScheme)
        m_systemColorScheme = std::make_unique<SystemColorScheme>();
    return *m_systemColorScheme;
}

ThemeColors *AppScope::colors()
{
    if (!m_colors) {
        ThemeNotifier *mode = theme();
        SystemColorScheme &system = systemColorScheme();
        const auto wantsDark = [mode, &system] {
            switch (mode->value()) {
            case Settings::AppTheme::light:
                return false;
            case Settings::AppTheme::dark:
                return true;
            case Settings::AppTheme::system:
                break;
            }
            return system.prefersDark();
        };
        m_colors = std::make_unique<ThemeColors>(wantsDark);
        connect(mode, &ThemeNotifier::valueChanged, m_colors.get(), &ThemeColors::update);
        connect(&system, &SystemColorScheme::prefersDarkChanged, m_colors.get(), &ThemeColors::update);
    }
    return m_colors.get();
}

AppStyle *AppScope::style()
{
    if (!m_style)
        m_style = std::make_unique<AppStyle>();
    return m_style.get();
}
