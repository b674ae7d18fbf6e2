#include "app/scene_graph_choice.h"

#include "app/display_check.h"

namespace {

// The window system a platform plug-in draws on with GL, or nothing for plug-ins without a display server.
QString windowSystemOf(const QString &platform)
{
    const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb"))
        return QStringLiteral("x11");
    if (name.startsWith(QLatin1String("wayland")))
        return QStringLiteral("wayland");
    return {};
}

} // namespace

bool isSoftwareRenderer(const QString &renderer)
{
    // "Software Rasterizer" is how Mesa's older swrast driver names itself.
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (renderer.contains(QLatin1String(software), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

GlProbePlan planGlProbe(const QStringList &arguments, const QProcessEnvironment &environment)
{
    for (const char *forcing : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
        const QString value = environment.value(QLatin1String(forcing));
        if (!value.isEmpty())
            return {{}, QStringLiteral("%1=%2 is set").arg(QLatin1String(forcing), value)};
    }
    const QStringList platforms = requestedPlatforms(arguments, environment);
    if (!platforms.isEmpty()) {
        const QString windowSystem = windowSystemOf(platforms.constFirst());
        if (windowSystem.isEmpty())
            return {{}, QStringLiteral("platform %1 has no GL window system").arg(platforms.constFirst())};
        return {windowSystem, QStringLiteral("platform %1").arg(platforms.constFirst())};
    }
    // The toolkit's own choice: Wayland when a compositor is there, else X11.
    if (hasWayland(environment))
        return {QStringLiteral("wayland"), QStringLiteral("a Wayland compositor")};
    if (hasX11(environment))
        return {QStringLiteral("x11"), QStringLiteral("an X server")};
    return {{}, QStringLiteral("no display server")};
}

SceneGraphChoice chooseSceneGraph(const GlProbePlan &plan, const QString &platformName,
                                  const std::optional<QString> &renderer)
{
    if (plan.windowSystem.isEmpty())
        return {false, QStringLiteral("renderer not probed: ") + plan.cause};
    if (windowSystemOf(platformName) != plan.windowSystem)
        return {false, QStringLiteral("renderer probed on %1, but the platform is %2").arg(plan.windowSystem,
                                                                                          platformName)};
    if (!renderer)
        return {false, QStringLiteral("the GL renderer could not be read on ") + plan.windowSystem};
    if (isSoftwareRenderer(*renderer))
        return {true, QStringLiteral("GL renderer \"%1\" is a software rasterizer").arg(*renderer)};
    return {false, QStringLiteral("GL renderer \"%1\"").arg(*renderer)};
}
