#pragma once

#include "utils/build_info.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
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

public:
    // Either value may be left out (tests); reading a missing one throws "override in main".
    // No default arguments: QML must obtain the scope through create(), never construct its own.
    AppScope(StorageService *storage, std::optional<BuildInfo> buildInfo, QObject *parent = nullptr);
    ~AppScope() override;

    [[nodiscard]] StorageService &storage() const;
    [[nodiscard]] const BuildInfo &buildInfo() const;

    // The scope that QML engines created afterwards see as `App`.
    static void setQmlInstance(AppScope *scope);
    static AppScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

private:
    StorageService *m_storage;
    std::optional<BuildInfo> m_buildInfo;
};
