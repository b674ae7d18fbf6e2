#include "app/display_check.h"

#include <QDir>
#include <QFileInfo>

QStringList requestedPlatforms(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            platforms = arguments[i + 1];
    }
    return platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool hasX11(const QProcessEnvironment &environment)
{
    return !environment.value(QStringLiteral("DISPLAY")).isEmpty();
}

bool hasWayland(const QProcessEnvironment &environment)
{
    QString socket = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (socket.isEmpty())
        return false;
    const QString runtimeDir = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!QDir::isAbsolutePath(socket) && !runtimeDir.isEmpty())
        socket = QDir(runtimeDir).filePath(socket);
    return !QDir::isAbsolutePath(socket) || QFileInfo::exists(socket);
}

namespace {

// Whether one plug-in (with its own options after a colon) can start in this environment. Plug-ins that need
// no display server (offscreen, minimal, vnc, eglfs, ...) always can.
bool platformCanStart(const QString &platform, const QProcessEnvironment &environment)
{
    const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb"))
        return hasX11(environment);
    if (name.startsWith(QLatin1String("wayland")))
        return hasWayland(environment);
    return true;
}

} // namespace

QString missingDisplayMessage(const QStringList &arguments, const QProcessEnvironment &environment)
{
    const QStringList platforms = requestedPlatforms(arguments, environment);
    bool canStart = false;
    if (platforms.isEmpty()) {
        // The toolkit's own choice on this system: Wayland when a compositor is there, else X11.
        canStart = hasX11(environment) || hasWayland(environment);
    } else {
        for (const QString &platform : platforms)
            canStart = canStart || platformCanStart(platform, environment);
    }
    if (canStart)
        return {};
    return QStringLiteral("TORVIK MQTT Client needs a graphical session, and none was found (DISPLAY and "
                          "WAYLAND_DISPLAY are not set). Without a desktop, start it under a virtual display: "
                          "xvfb-run -a ./run.sh (or xvfb-run -a torvik-mqtt)");
}
