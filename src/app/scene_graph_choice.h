#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// The window system whose GL renderer is read before the toolkit starts ("x11" or "wayland"), or none, with
// the reason: the user forces a scene graph, or the platform plug-in draws without GL.
struct GlProbePlan {
    QString windowSystem;
    QString cause;
};

// Which scene graph the window gets, and why.
struct SceneGraphChoice {
    bool software = false;
    QString cause;
};

// Whether a GL renderer string names a software rasterizer (Mesa's llvmpipe, softpipe, swrast).
[[nodiscard]] bool isSoftwareRenderer(const QString &renderer);

// What to probe, from the command line and environment as they are before the toolkit starts.
[[nodiscard]] GlProbePlan planGlProbe(const QStringList &arguments, const QProcessEnvironment &environment);

// The choice once the toolkit runs on `platformName`: the software scene graph when the renderer the probe read
// on that platform's window system is a software rasterizer; else the toolkit's own choice.
[[nodiscard]] SceneGraphChoice chooseSceneGraph(const GlProbePlan &plan, const QString &platformName,
                                                const std::optional<QString> &renderer);
