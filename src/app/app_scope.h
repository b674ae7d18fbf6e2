#pragma once

#include "utils/build_info.h"

// ---- connections state ----
#include "providers/active_profile_id_notifier.h"
#include "providers/active_profile_provider.h"
#include "providers/connections_notifier.h"
#include "providers/subscriptions_provider.h"
// ---- end connections state ----

// ---- mqtt session ----
#include "providers/conn_state_provider.h"
#include "providers/connection_actions.h"
#include "services/mqtt_service.h"
// ---- end mqtt session ----

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;
class StorageService;

// The state container: owns every long-lived state holder, creating each on first use, and carries the
// two values injected at start-up (the storage service and the build information). QML reaches it as
// the singleton `App`.
class AppScope : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(BuildInfo buildInfo READ buildInfo CONSTANT)
    // ---- connections state ----
    Q_PROPERTY(ConnectionsNotifier *connections READ connections CONSTANT)
    Q_PROPERTY(ActiveProfileIdNotifier *activeProfileId READ activeProfileId CONSTANT)
    Q_PROPERTY(ActiveProfileProvider *activeProfile READ activeProfile CONSTANT)
    Q_PROPERTY(SubscriptionsProvider *subscriptions READ subscriptions CONSTANT)
    // ---- end connections state ----
    // ---- mqtt session ----
    Q_PROPERTY(MqttService *mqttService READ mqttService CONSTANT)
    Q_PROPERTY(ConnStateProvider *connState READ connState CONSTANT)
    Q_PROPERTY(ConnectionActions *connectionActions READ connectionActions CONSTANT)
    // ---- end mqtt session ----

public:
    // Either value may be missing (tests); reading a missing one throws "override in main". There is
    // deliberately no default constructor: QML would use it in place of create() and make a second,
    // empty scope.
    explicit AppScope(StorageService *storage, std::optional<BuildInfo> buildInfo = std::nullopt,
                      QObject *parent = nullptr);
    ~AppScope() override;

    [[nodiscard]] StorageService &storage() const;
    [[nodiscard]] const BuildInfo &buildInfo() const;

    // ---- connections state: each holder is created on first use ----
    [[nodiscard]] ConnectionsNotifier *connections();
    [[nodiscard]] ActiveProfileIdNotifier *activeProfileId();
    [[nodiscard]] ActiveProfileProvider *activeProfile();
    [[nodiscard]] SubscriptionsProvider *subscriptions();
    // ---- end connections state ----

    // ---- mqtt session: each holder is created on first use; the service drops its connection when the
    // scope is torn down ----
    [[nodiscard]] MqttService *mqttService();
    // Starts following the service's states on its first read.
    [[nodiscard]] ConnStateProvider *connState();
    [[nodiscard]] ConnectionActions *connectionActions();
    // ---- end mqtt session ----

    // The scope that QML engines created afterwards see as `App`.
    static void setQmlInstance(AppScope *scope);
    static AppScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

private:
    StorageService *m_storage;
    std::optional<BuildInfo> m_buildInfo;
    // ---- connections state (declared so that dependents are destroyed first) ----
    std::unique_ptr<ActiveProfileIdNotifier> m_activeProfileId;
    std::unique_ptr<ConnectionsNotifier> m_connections;
    std::unique_ptr<ActiveProfileProvider> m_activeProfile;
    std::unique_ptr<SubscriptionsProvider> m_subscriptions;
    // ---- end connections state ----
    // ---- mqtt session (declared so that dependents are destroyed first) ----
    std::unique_ptr<MqttService> m_mqttService;
    std::unique_ptr<ConnStateProvider> m_connState;
    std::unique_ptr<ConnectionActions> m_connectionActions;
    // ---- end mqtt session ----
};
