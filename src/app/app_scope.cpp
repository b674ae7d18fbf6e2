#include "app/app_scope.h"

// -- theme --
#include "app/system_color_scheme.h"
#include "app/theme_colors.h"
// -- end theme --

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

// -- theme --
SystemColorScheme &AppScope::systemColorScheme()
{
    if (!m_systemColorScheme)
        m_systemColorScheme = new SystemColorScheme(this);
    return *m_systemColorScheme;
}

ThemeColors *AppScope::colors()
{
    if (!m_colors) {
        SystemColorScheme &system = systemColorScheme();
        m_colors = new ThemeColors([&system] { return system.prefersDark(); }, this);
        connect(&system, &SystemColorScheme::prefersDarkChanged, m_colors, &ThemeColors::update);
    }
    return m_colors;
}
// -- end theme --
