// The scene graph the program picks: the rule from the GL renderer's name, the user's forcing and the platform,
// and the real program on a virtual X display, which reads its renderer without loading the GL driver itself.
#include "app/gl_renderer_probe.h"
#include "app/scene_graph_choice.h"
#include "support/x11_display.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Whether the process maps a GL driver's code: Mesa's drivers and the compiler library its software GL uses.
bool mapsGlDriver(const QString &maps)
{
    // The check is a plain substring search over the whole maps text, so a mapped path containing
    // any of the three names counts. An empty text, which is what mapsOf gives when the file
    // cannot be read, counts as no driver mapped.
    return maps.contains(QLatin1String("libLLVM")) || maps.contains(QLatin1String("libgallium"))
        || maps.contains(QLatin1String("_dri.so"));
}

// Returns the whole text of /proc/<pid>/maps, or an empty QString if the file cannot be opened,
// for example when the process has already ended.
QString mapsOf(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}

} // namespace

class SceneGraphChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows show that the rule cannot simply look for "LLVM". The AMD string contains "LLVM
    // 15.0.6" and must still be hardware. zink layered over llvmpipe must count as software, and
    // virgl must not. An empty renderer is not software.
    void softwareRenderers_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("swrast") << "Mesa swrast" << true;
        QTest::newRow("classic swrast") << "Software Rasterizer" << true;
        QTest::newRow("zink on llvmpipe") << "zink (llvmpipe (LLVM 15.0.6, 256 bits))" << true;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("AMD") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)" << false;
        QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << false;
        QTest::newRow("virgl") << "virgl (Intel UHD Graphics)" << false;
        QTest::newRow("empty") << "" << false;
    }

    void softwareRenderers()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        // Each row's renderer string must get exactly the classification in its "software" column.
        QCOMPARE(isSoftwareRenderer(renderer), software);
    }

    // The probe is planned before the toolkit starts and its answer checked against the platform that started.
    void choice_data()
    {
        // Each row checks two steps. First, planGlProbe on the arguments and environment must plan
        // a probe of the window system in "probed". An empty value there means no probe is
        // planned, as in the offscreen and forced-backend rows. Second, chooseSceneGraph on that
        // plan, the platform that actually started and the renderer that was read must give
        // "software".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("probed");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<std::optional<QString>>("renderer");
        QTest::addColumn<bool>("software");
        // Holds only the program name; the "-platform wins" row appends its options to it.
        const QStringList app{QStringLiteral("torvik-mqtt")};
        const std::optional<QString> llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const std::optional<QString> gpu = QStringLiteral("Mesa Intel(R) UHD Graphics 620");
        QTest::newRow("X11, software GL") << app << QStringList{"DISPLAY=:1"} << "x11" << "xcb" << llvmpipe << true;
        QTest::newRow("X11, a GPU") << app << QStringList{"DISPLAY=:1"} << "x11" << "xcb" << gpu << false;
        // A renderer that could not be read (nullopt) must lead to the default scene graph, not
        // the software one.
        QTest::newRow("X11, renderer unread")
            << app << QStringList{"DISPLAY=:1"} << "x11" << "xcb" << std::optional<QString>() << false;
        // With both DISPLAY and WAYLAND_DISPLAY set, the plan probes Wayland.
        QTest::newRow("Wayland before X11")
            << app << QStringList{"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"} << "wayland" << "wayland" << llvmpipe
            << true;
        // QT_QPA_PLATFORM=xcb steers the probe to X11 even on a Wayland desktop.
        QTest::newRow("xcb asked on a Wayland desktop")
            << app << QStringList{"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"} << "x11"
            << "xcb" << llvmpipe << true;
        // A "-platform" argument outranks QT_QPA_PLATFORM. The platform that started is reported
        // as "wayland-egl", yet the probed "wayland" still counts as a match.
        QTest::newRow("-platform wins") << (app + QStringList{"-platform", "wayland-egl"})
                                        << QStringList{"QT_QPA_PLATFORM=xcb"} << "wayland" << "wayland-egl"
                                        << llvmpipe << true;
        // The probe ran on Wayland but xcb started. The llvmpipe answer is therefore not used, and
        // the choice falls back to non-software.
        QTest::newRow("platform other than probed")
            << app << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << "wayland" << "xcb" << llvmpipe
            << false;
        QTest::newRow("offscreen has no GL") << app << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY=:1"} << ""
                                             << "offscreen" << llvmpipe << false;
        QTest::newRow("QT_QUICK_BACKEND forces")
            << app << QStringList{"DISPLAY=:1", "QT_QUICK_BACKEND=opengl"} << "" << "xcb" << llvmpipe << false;
        QTest::newRow("QSG_RHI_BACKEND forces")
            << app << QStringList{"DISPLAY=:1", "QSG_RHI_BACKEND=opengl"} << "" << "xcb" << llvmpipe << false;
        // A forcing variable that is set but empty behaves as if it were absent, so the probe is
        // still planned.
        QTest::newRow("empty forcing is none")
            << app << QStringList{"DISPLAY=:1", "QT_QUICK_BACKEND="} << "x11" << "xcb" << llvmpipe << true;
    }

    void choice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, probed);
        QFETCH(QString, platform);
        QFETCH(std::optional<QString>, renderer);
        QFETCH(bool, software);
        // The environment starts empty rather than from this process, so only the row's variables
        // are seen. section splits each entry at its first '='. "QT_QUICK_BACKEND=" becomes that
        // key with an empty value, and any later '=' stays inside the value.
        QProcessEnvironment env;
        for (const QString &entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        const GlProbePlan plan = planGlProbe(arguments, env);
        QCOMPARE(plan.windowSystem, probed);
        // The plan must always carry a non-empty cause, and so must the choice below.
        QVERIFY(!plan.cause.isEmpty());
        const SceneGraphChoice choice = chooseSceneGraph(plan, platform, renderer);
        QCOMPARE(choice.software, software);
        QVERIFY(!choice.cause.isEmpty());
    }

    // The real program on an X display: it logs the choice the renderer calls for, its window comes up, and on
    // software GL it has neither the GL driver nor its compiler library mapped.
    void programChoosesFromTheRenderer()
    {
        X11Display display;
        // An empty display name means the X server never came up.
        QVERIFY2(!display.name().isEmpty(), "the X server did not start");
        // DISPLAY is set in this process before the probe is created.
        qputenv("DISPLAY", display.name().toLocal8Bit());
        GlRendererProbe probe(QStringLiteral("x11"));
        // Waits at most ten seconds for the probe's answer; an empty optional fails the test.
        const std::optional<QString> renderer = probe.take(std::chrono::seconds(10));
        QVERIFY2(renderer, "the GL renderer of the X display could not be read");
        // After the renderer has been read, this test process itself must still have no GL driver
        // or compiler library mapped.
        QVERIFY(!mapsGlDriver(mapsOf(QCoreApplication::applicationPid())));

        QTemporaryDir home;
        QProcessEnvironment env = display.environmentFor(home.path());
        // The forcing variables are removed so the choice can only come from the renderer. The
        // logging rule enables the debug category whose lines are checked on stderr.
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        env.remove(QStringLiteral("QSG_RHI_BACKEND"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("torvik.scenegraph.debug=true"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(app.waitForStarted());
        // findWindow returns an empty result when no window with that title appears.
        QVERIFY(!display.findWindow(QStringLiteral("TORVIK MQTT Client")).isEmpty());
        QString log;
        // QTRY_VERIFY re-evaluates its expression until it holds or times out. Each pass appends
        // newly arrived stderr to log, so the text accumulates across retries instead of being
        // lost.
        QTRY_VERIFY((log += QString::fromLocal8Bit(app.readAllStandardError())).contains(QLatin1String("scene graph:")));
        const bool software = isSoftwareRenderer(*renderer);
        // The program's logged decision must agree with this process's own classification of the
        // same renderer string; on a mismatch the whole log is printed.
        QVERIFY2(log.contains(software ? QLatin1String("software scene graph: GL renderer")
                                       : QLatin1String("default scene graph: GL renderer")),
                 qPrintable(log));
        QVERIFY(log.contains(*renderer));
        // Only the software case is checked, because on a GPU renderer the driver is expected to
        // be loaded.
        if (software)
            QVERIFY(!mapsGlDriver(mapsOf(app.processId())));
        // The program is killed and reaped before display and home go out of scope.
        app.kill();
        app.waitForFinished();
    }
};

// Runs under a QCoreApplication; the only window belongs to the child program.
QTEST_GUILESS_MAIN(SceneGraphChoiceTest)
#include "test_scene_graph_choice.moc"
