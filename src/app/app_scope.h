#pragma once

#include "providers/messages_notifier.h"
#include "utils/build_info.h"

#include "providers/active_profile_id_notifier.h"
#include "providers/active_profile_provider.h"
#include "providers/connections_notifier.h"
#include "providers/subscriptions_provider.h"
#include "providers/display_format_notifier.h"
#include "providers/flash_bg_notifier.h"
#include "providers/flash_color_notifier.h"
#include "providers/flash_style_notifier.h"
#include "providers/locale_notifier.h"
#include "providers/message_display_mode_notifier.h"
#include "providers/save_window_pos_notifier.h"
#include "providers/save_window_size_notifier.h"
#include "providers/theme_notifier.h"
#include "providers/tree_font_size_notifier.h"
#include "providers/view_mode_notifier.h"
#include "l10n/localized_texts.h"

#include "providers/conn_state_provider.h"
#include "providers/connection_actions.h"
#include "services/mqtt_service.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;
class StorageService;
class SystemColorScheme;
class ThemeColors;
Q_MOC_INCLUDE("app/theme_colors.h")
class AppStyle;
Q_MOC_INCLUDE("app/app_style.h")
class Notices;
Q_MOC_INCLUDE("app/notices.h")
class TopicFilterNotifier;

// The state container: owns every long-lived state holder, creating each on first use, and carries the
// two values injected at start-up (the storage service and the build information). QML reaches it as
// the singleton `App`.
class AppScope : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(BuildInfo buildInfo READ buildInfo CONSTANT)
    // Connections state
    Q_PROPERTY(ConnectionsNotifier *connections READ connections CONSTANT)
    Q_PROPERTY(ActiveProfileIdNotifier *activeProfileId READ activeProfileId CONSTANT)
    Q_PROPERTY(ActiveProfileProvider *activeProfile READ activeProfile CONSTANT)
    Q_PROPERTY(SubscriptionsProvider *subscriptions READ subscriptions CONSTANT)
    // Settings holders
    Q_PROPERTY(ThemeNotifier *theme READ theme CONSTANT)
    Q_PROPERTY(LocaleNotifier *locale READ locale CONSTANT)
    Q_PROPERTY(ViewModeNotifier *viewMode READ viewMode CONSTANT)
    Q_PROPERTY(DisplayFormatNotifier *displayFormat READ displayFormat CONSTANT)
    Q_PROPERTY(MessageDisplayModeNotifier *messageDisplayMode READ messageDisplayMode CONSTANT)
    Q_PROPERTY(TreeFontSizeNotifier *treeFontSize READ treeFontSize CONSTANT)
    Q_PROPERTY(FlashStyleNotifier *flashStyle READ flashStyle CONSTANT)
    Q_PROPERTY(FlashColorNotifier *flashColor READ flashColor CONSTANT)
    Q_PROPERTY(FlashBgNotifier *flashBg READ flashBg CONSTANT)
    Q_PROPERTY(SaveWindowSizeNotifier *saveWindowSize READ saveWindowSize CONSTANT)
    Q_PROPERTY(SaveWindowPosNotifier *saveWindowPos READ saveWindowPos CONSTANT)
    // Localization
    Q_PROPERTY(LocalizedTexts *texts READ texts CONSTANT)
    // Theme
    Q_PROPERTY(ThemeColors *colors READ colors CONSTANT)
    Q_PROPERTY(AppStyle *style READ style CONSTANT)
    // Message store
    Q_PROPERTY(MessagesNotifier *messages READ messages CONSTANT)
    // Topic filter
    Q_MOC_INCLUDE("providers/topic_filter_notifier.h")
    Q_PROPERTY(TopicFilterNotifier *topicFilter READ topicFilter CONSTANT)
    // MQTT session
    Q_PROPERTY(MqttService *mqttService READ mqttService CONSTANT)
    Q_PROPERTY(ConnStateProvider *connState READ connState CONSTANT)
    Q_PROPERTY(ConnectionActions *connectionActions READ connectionActions CONSTANT)
    // Transient notices of the main window
    Q_PROPERTY(Notices *notices READ notices CONSTANT)

public:
    // Either value may be null or left out (tests); reading a missing one throws "override in main".
    // No default constructor: QML would build its own, empty `App` with it instead of calling create().
    explicit AppScope(StorageService *storage, std::optional<BuildInfo> buildInfo = std::nullopt,
                      QObject *parent = nullptr);
    ~AppScope() override;

    [[nodiscard]] StorageService &storage() const;
    [[nodiscard]] const BuildInfo &buildInfo() const;
    // One line for each box whose damaged file was repaired during this start, in the current language:
    // the box, how many entries could not be read, how many later ones were kept, and where the damaged file
    // was copied. Empty without an injected storage service.
    Q_INVOKABLE QStringList recoveryNotices();
    // Connections state: each holder is created on first use
    [[nodiscard]] ConnectionsNotifier *connections();
    [[nodiscard]] ActiveProfileIdNotifier *activeProfileId();
    [[nodiscard]] ActiveProfileProvider *activeProfile();
    [[nodiscard]] SubscriptionsProvider *subscriptions();
    // Settings holders: each reads its stored value on first use and lives as long as the scope
    [[nodiscard]] ThemeNotifier *theme();
    [[nodiscard]] LocaleNotifier *locale();
    [[nodiscard]] ViewModeNotifier *viewMode();
    [[nodiscard]] DisplayFormatNotifier *displayFormat();
    [[nodiscard]] MessageDisplayModeNotifier *messageDisplayMode();
    [[nodiscard]] TreeFontSizeNotifier *treeFontSize();
    [[nodiscard]] FlashStyleNotifier *flashStyle();
    [[nodiscard]] FlashColorNotifier *flashColor();
    [[nodiscard]] FlashBgNotifier *flashBg();
    [[nodiscard]] SaveWindowSizeNotifier *saveWindowSize();
    [[nodiscard]] SaveWindowPosNotifier *saveWindowPos();

    // Localization
    // The texts of the chosen language; follows `locale()`.
    [[nodiscard]] LocalizedTexts *texts();
    // The same texts for C++ holders, looked up when used; English without an injected storage service.
    [[nodiscard]] TextLookup textLookup();
    // Message store and the tree's search text
    [[nodiscard]] MessagesNotifier *messages();
    [[nodiscard]] TopicFilterNotifier *topicFilter();

    // MQTT session: each holder is created on first use; the service drops its connection when the
    // scope is torn down
    [[nodiscard]] MqttService *mqttService();
    // Starts following the service's states on its first read.
    [[nodiscard]] ConnStateProvider *connState();
    [[nodiscard]] ConnectionActions *connectionActions();

    // Transient notices: shown by the main window's notice bar
    [[nodiscard]] Notices *notices();

    // The scope that QML engines created afterwards see as `App`.
    static void setQmlInstance(AppScope *scope);
    static AppScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Theme
    [[nodiscard]] SystemColorScheme &systemColorScheme();
    [[nodiscard]] ThemeColors *colors();
    // The type scale and font families.
    [[nodiscard]] AppStyle *style();

private:
    // Creates the settings holder of type T on first use.
    template<typename T>
    T *lazy(std::unique_ptr<T> &slot);

    StorageService *m_storage;
    std::optional<BuildInfo> m_buildInfo;
    // Every holder is owned here and nowhere else, declared after what it depends on, so that it is destroyed
    // before it.
    // Settings holders
    std::unique_ptr<ThemeNotifier> m_theme;
    std::unique_ptr<LocaleNotifier> m_locale;
    std::unique_ptr<ViewModeNotifier> m_viewMode;
    std::unique_ptr<DisplayFormatNotifier> m_displayFormat;
    std::unique_ptr<MessageDisplayModeNotifier> m_messageDisplayMode;
    std::unique_ptr<TreeFontSizeNotifier> m_treeFontSize;
    std::unique_ptr<FlashStyleNotifier> m_flashStyle;
    std::unique_ptr<FlashColorNotifier> m_flashColor;
    std::unique_ptr<FlashBgNotifier> m_flashBg;
    std::unique_ptr<SaveWindowSizeNotifier> m_saveWindowSize;
    std::unique_ptr<SaveWindowPosNotifier> m_saveWindowPos;
    // Theme (follows the theme setting)
    std::unique_ptr<SystemColorScheme> m_systemColorScheme;
    std::unique_ptr<ThemeColors> m_colors;
    std::unique_ptr<AppStyle> m_style;
    // Localization (follows the language setting; every text lookup reads it)
    std::unique_ptr<LocalizedTexts> m_texts;
    // Topic filter and notices
    std::unique_ptr<TopicFilterNotifier> m_topicFilter;
    std::unique_ptr<Notices> m_notices;
    // MQTT session, and the message store fed by it
    std::unique_ptr<MqttService> m_mqttService;
    std::unique_ptr<MessagesNotifier> m_messages;
    std::unique_ptr<ConnStateProvider> m_connState;
    // Connections state
    std::unique_ptr<ActiveProfileIdNotifier> m_activeProfileId;
    std::unique_ptr<ConnectionsNotifier> m_connections;
    std::unique_ptr<ActiveProfileProvider> m_activeProfile;
    std::unique_ptr<SubscriptionsProvider> m_subscriptions;
    // Connecting and disconnecting, over all of the above
    std::unique_ptr<ConnectionActions> m_connectionActions;
};
