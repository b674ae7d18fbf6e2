// The command line and the missing-display check: answered before any window or box is opened.
#include "app/command_line.h"
#include "app/display_check.h"
#include "utils/build_info.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the argument list, NAME=VALUE environment entries and whether the check
    // should let the program start; only these entries exist, because displayCheck builds its
    // environment from nothing.
    void displayCheck_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("canStart");
        const QStringList app{QStringLiteral("torvik-mqtt")};
        QTest::newRow("nothing") << app << QStringList{} << false;
        QTest::newRow("X11") << app << QStringList{"DISPLAY=:0"} << true;
        // An absolute WAYLAND_DISPLAY path that does not exist is expected to refuse the start,
        // while the relative name in the next row is expected to pass without the test creating
        // any socket.
        QTest::newRow("Wayland, absolute socket missing")
            << app << QStringList{"WAYLAND_DISPLAY=/nonexistent/wayland-9"} << false;
        QTest::newRow("Wayland, relative socket") << app << QStringList{"WAYLAND_DISPLAY=wayland-0"} << true;
        QTest::newRow("xcb asked, no DISPLAY") << app << QStringList{"QT_QPA_PLATFORM=xcb"} << false;
        QTest::newRow("xcb asked, DISPLAY set") << app << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:1"} << true;
        QTest::newRow("offscreen needs none") << app << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
        // A semicolon-separated platform list is expected to pass because one of its entries,
        // offscreen, needs no display.
        QTest::newRow("fallback list reaches offscreen")
            << app << QStringList{"QT_QPA_PLATFORM=wayland;offscreen"} << true;
        // The -platform argument is expected to override QT_QPA_PLATFORM, so asking for xcb with
        // no DISPLAY refuses even though the environment names offscreen.
        QTest::newRow("-platform wins over the environment")
            << (app + QStringList{"-platform", "xcb"}) << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
        QTest::newRow("-platform offscreen") << (app + QStringList{"-platform", "offscreen"}) << QStringList{}
                                             << true;
    }

    void displayCheck()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(bool, canStart);
        // Starts from an empty QProcessEnvironment rather than the system one, so the display
        // variables of the machine running the test cannot change the outcome.
        QProcessEnvironment env;
        // The name is the text before the first '=' and the value is everything after it, so
        // "A=b=c" gives name A and value b=c.
        for (const QString &pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        const QString message = missingDisplayMessage(arguments, env);
        // An empty message means the program may start, so emptiness must match canStart exactly.
        QCOMPARE(message.isEmpty(), canStart);
        // Every refusing message must name xvfb-run as a way to get a display.
        if (!canStart)
            QVERIFY(message.contains(QStringLiteral("xvfb-run")));
    }

    void toolkitOptionsPassUnknownOnesAreRefused()
    {
        const QString version = QStringLiteral("v");
        // exitCode is an optional whose empty state means the program goes on; a plain start and
        // one carrying toolkit options such as -platform and -style=Basic must both leave it
        // empty.
        QVERIFY(!interpretCommandLine({"/usr/bin/torvik-mqtt"}, version).exitCode);
        QVERIFY(!interpretCommandLine({"/usr/bin/torvik-mqtt", "-platform", "offscreen", "-style=Basic"}, version)
                     .exitCode);
        // An unknown option must give exit code 2 on standard error, and the message names it
        // without its leading dashes.
        const CommandLineOutcome unknown = interpretCommandLine({"/usr/bin/torvik-mqtt", "--frobnicate"}, version);
        QCOMPARE(unknown.exitCode, std::optional<int>(2));
        QVERIFY(unknown.toStandardError);
        QCOMPARE(unknown.text, QStringLiteral("torvik-mqtt: unknown option 'frobnicate'. Try 'torvik-mqtt --help'.\n"));
    }

    // The real program without a display: help and version still answer; a plain start says what is missing.
    void programAnswersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Both version spellings must print the build title and one newline; out is matched as a
        // prefix of standard output.
        QTest::newRow("--version") << QStringList{"--version"} << 0 << compiledBuildInfo().title() + "\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << compiledBuildInfo().title() + "\n" << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: torvik-mqtt [options]" << "";
        QTest::newRow("unknown") << QStringList{"--frobnicate"} << 2 << "" << "unknown option 'frobnicate'";
        // With no display variables a plain start must exit 1 with the graphical-session message
        // on standard error.
        QTest::newRow("no display") << QStringList{} << 1 << "" << "needs a graphical session";
    }

    void programAnswersWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // A fresh temporary HOME keeps the user's own files out of reach and lets the last check
        // see whether the program created a Documents folder in it.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The system environment is kept except for the three variables that could give the
        // program a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home.path());
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TORVIK_APP_PATH), arguments);
        // The 15-second limit fails the row if the program hangs instead of answering.
        QVERIFY(app.waitForFinished(15000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(app.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(app.readAllStandardError());
        // An empty expected text means nothing may be printed on that stream; otherwise standard
        // output must start with it and standard error must contain it.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
        // One line, and not the toolkit's own plug-in error.
        QVERIFY2(stdErr.count(QLatin1Char('\n')) <= 1 && !stdErr.contains(QStringLiteral("plugin")), qPrintable(stdErr));
        // Nothing was opened: no documents folder, so no boxes.
        QVERIFY(!QDir(home.filePath(QStringLiteral("Documents"))).exists());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so the test process needs no display
// either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
