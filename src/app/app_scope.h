#pragma once

#include "providers/messages_notifier.h"
#include "utils/build_info.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;
class StorageService;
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
    // --- message store
    Q_PROPERTY(MessagesNotifier *messages READ messages CONSTANT)
    // --- end message store
    // --- topic filter
    Q_MOC_INCLUDE("providers/topic_filter_notifier.h")
    Q_PROPERTY(TopicFilterNotifier *topicFilter READ topicFilter CONSTANT)
    // --- end topic filter

public:
    // Either value may be left out (tests); reading a missing one throws "override in main".
    explicit AppScope(StorageService *storage = nullptr, std::optional<BuildInfo> buildInfo = std::nullopt,
                      QObject *parent = nullptr);
    ~AppScope() override;

    [[nodiscard]] StorageService &storage() const;
    [[nodiscard]] const BuildInfo &buildInfo() const;
    // --- topic filter
    [[nodiscard]] TopicFilterNotifier *topicFilter();
    // --- end topic filter

    // --- message store
    [[nodiscard]] MessagesNotifier *messages();
    // --- end message store

    // The scope that QML engines created afterwards see as `App`.
    static void setQmlInstance(AppScope *scope);
    static AppScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

private:
    StorageService *m_storage;
    std::optional<BuildInfo> m_buildInfo;
    // --- message store
    MessagesNotifier *m_messages = nullptr;
    // --- end message store
    // --- topic filter
    TopicFilterNotifier *m_topicFilter = nullptr;
    // --- end topic filter
};
