#pragma once

#include "utils/build_info.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;
class StorageService;
// -- theme --
class SystemColorScheme;
class ThemeColors;
Q_MOC_INCLUDE("app/theme_colors.h")
// -- end theme --

// The state container: owns every long-lived state holder, creating each on first use, and carries the
// two values injected at start-up (the storage service and the build information). QML reaches it as
// the singleton `App`.
class AppScope : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(BuildInfo buildInfo READ buildInfo CONSTANT)
    // -- theme --
    Q_PROPERTY(ThemeColors *colors READ colors CONSTANT)
    // -- end theme --

public:
    // Either value may be left out (tests); reading a missing one throws "override in main". The storage
    // argument has no default on purpose: Qt 6.4 builds a default-constructible singleton itself instead of
    // calling `create`, which would hand QML an empty scope.
    explicit AppScope(StorageService *storage, std::optional<BuildInfo> buildInfo = std::nullopt,
                      QObject *parent = nullptr);
    ~AppScope() override;

    [[nodiscard]] StorageService &storage() const;
    [[nodiscard]] const BuildInfo &buildInfo() const;

    // The scope that QML engines created afterwards see as `App`.
    static void setQmlInstance(AppScope *scope);
    static AppScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // -- theme --
    [[nodiscard]] SystemColorScheme &systemColorScheme();
    [[nodiscard]] ThemeColors *colors();
    // -- end theme --

private:
    // -- theme --
    SystemColorScheme *m_systemColorScheme = nullptr;
    ThemeColors *m_colors = nullptr;
    // -- end theme --

    StorageService *m_storage;
    std::optional<BuildInfo> m_buildInfo;
};
