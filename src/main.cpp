// Start-up: storage, build information, window placement, then the application root.
#include "app/app_scope.h"
#include "app/command_line.h"
#include "app/display_check.h"
#include "app/frame_pacing.h"
#include "app/gl_renderer_probe.h"
#include "app/session_bus_address.h"
#include "app/single_instance.h"
#include "app/scene_graph_choice.h"
#include "app/system_color_scheme.h"
#include "app/app_style.h"
#include "app/theme_colors.h"
#include "app/toolkit_translations.h"
#include "app/window_frame_fitter.h"
#include "app/window_frame_pacer.h"
#include "app/window_options.h"
#include "app/window_placement.h"
#include "app/window_state_watcher.h"
#include "l10n/app_localizations.h"
#include "l10n/language_choice.h"
#include "l10n/user_error.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"
#include "utils/build_info.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSGRendererInterface>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

Q_LOGGING_CATEGORY(lcSceneGraph, "torvik.scenegraph", QtWarningMsg)

// Picks the scene graph before the window exists: on a software rasterizer the software scene graph draws the
// same screens for far less memory and start-up time than GL emulated on the processor.
void applySceneGraphChoice(const SceneGraphChoice &choice)
{
    if (choice.software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCDebug(lcSceneGraph).noquote() << (choice.software ? "software scene graph:" : "default scene graph:")
                                    << choice.cause;
}

// Tells the user why the program cannot start, in the stored language when the settings can still be read
// from `documents`, else in the system's: one line on standard error and, on a real display, a small window
// in the program's own look that ends the program when it is closed.
void reportStartupFailure(const UserText &why, const QString &documents)
{
    const auto texts = lookupAppLocalizations(
        chooseLanguage(StorageService::storedLocale(documents), QLocale::system().uiLanguages()));
    const TextLookup lookup = [&texts](const QString &key) { return texts->text(key); };
    const QString title = lookup(QStringLiteral("startupFailed"));
    const QString reason = why.wording(lookup);
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(reason));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    ThemeColors colors([] { return false; });
    AppStyle style;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("colors"), QVariant::fromValue(&colors)},
                                 {QStringLiteral("style"), QVariant::fromValue(&style)},
                                 {QStringLiteral("title_"), title},
                                 {QStringLiteral("message"), reason},
                                 {QStringLiteral("okText"), lookup(QStringLiteral("ok"))}});
    engine.load(QUrl(QStringLiteral("qrc:/Torvik/StartupErrorWindow.qml")));
    if (!engine.rootObjects().isEmpty())
        QGuiApplication::exec();
}

// The arguments as the operating system passed them, before the toolkit takes its own out.
QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    // Help, the version and a missing display are answered before the toolkit touches the window system.
    const QStringList arguments = argumentList(argc, argv);
    const CommandLineOutcome commandLine = interpretCommandLine(arguments, compiledBuildInfo().title());
    if (commandLine.exitCode) {
        std::fputs(qPrintable(commandLine.text), commandLine.toStandardError ? stderr : stdout);
        return *commandLine.exitCode;
    }
    const QString noDisplay = missingDisplayMessage(arguments, QProcessEnvironment::systemEnvironment());
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(noDisplay));
        return 1;
    }

    // The GL renderer is read in a child forked now, while the program has one thread, beside the start-up.
    const GlProbePlan glProbePlan = planGlProbe(arguments, QProcessEnvironment::systemEnvironment());
    GlRendererProbe glProbe(glProbePlan.windowSystem);

    preventSessionBusAutolaunch();
    paceFramesToTheDisplay();
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("torvik"));
    app.setApplicationName(QStringLiteral("torvik-mqtt"));
    // The desktop entry's id: docks and task bars match the window to its entry and icon by it.
    app.setDesktopFileName(QStringLiteral("org.torvik.MqttClient"));
    app.setWindowIcon(QIcon(QStringLiteral(":/org.torvik.MqttClient.svg")));

    // A start while the program runs brings the running window to the front and ends here, before the boxes.
    SingleInstance instance(QDBusConnection::sessionBus(), QStringLiteral("org.torvik.MqttClient"));
    if (instance.claim(std::chrono::seconds(3)) == SingleInstance::Claim::activated)
        return 0;

    SecretStore secrets;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    StorageService storage(documents, secrets);
    try {
        blockingWait(storage.init());
    } catch (const std::exception &error) {
        reportStartupFailure(textOf(error), documents);
        return 1;
    }

    const BuildInfo buildInfo = loadBuildInfo();
    app.setApplicationVersion(buildInfo.version);

    StoredWindowGeometry stored;
    stored.saveWindowPos = storage.saveWindowPos();
    stored.saveWindowSize = storage.saveWindowSize();
    stored.x = storage.windowX();
    stored.y = storage.windowY();
    stored.w = storage.windowW();
    stored.h = storage.windowH();
    const WindowOptions options = windowOptionsFor(stored, buildInfo.title());

    AppScope scope(&storage, buildInfo);
    AppScope::setQmlInstance(&scope);

    // The desktop's light/dark answer usually comes within milliseconds; waiting briefly for it gives the
    // first frame the right scheme. Without a portal or a session bus the wait ends at once.
    scope.systemColorScheme().waitForAnswer(std::chrono::milliseconds(250));
    // Standard controls and dialogs speak the chosen language too.
    const ToolkitTranslations toolkitTranslations(*scope.texts());
    // What a repair of the boxes lost is told here as well as on the home screen.
    for (const QString &line : scope.recoveryNotices())
        std::fprintf(stderr, "%s\n", qPrintable(line));

    QQmlApplicationEngine engine;
    const QUrl mainUrl(QStringLiteral("qrc:/Torvik/Main.qml"));
    {
        // The window's types are read while the renderer probe finishes; the window itself, whose scene graph is
        // then fixed, is made after its answer.
        const QQmlComponent types(&engine, mainUrl);
        QElapsedTimer waited;
        waited.start();
        const std::optional<QString> renderer = glProbe.take(std::chrono::seconds(2));
        qCDebug(lcSceneGraph) << "waited" << waited.elapsed() << "ms for the GL renderer";
        applySceneGraphChoice(chooseSceneGraph(glProbePlan, QGuiApplication::platformName(), renderer));
    }
    engine.load(mainUrl);
    auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        reportStartupFailure(UserText("errorMainWindow"), documents);
        return 1;
    }
    instance.setWindow(window);
    // Arrivals are applied at the window's next frame.
    scope.messages()->setFramePacer(new WindowFramePacer(*window, window));
    WindowFrameFitter *fitter = prepareWindow(*window, options);
    // Watching from before the window is shown, so that its placement is not taken for a user's move.
    WindowStateWatcher watcher(*window, storage, *scope.saveWindowPos(), *scope.saveWindowSize(), true);
    watcher.holdUntilSettled(*fitter);
    revealWindow(*window, options);
    return app.exec();
}
