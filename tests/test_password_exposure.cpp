// No password leaks: the real window and service stack, with every debug message and the MQTT library's own trace
// switched on, saves a profile's password through the editor, connects with a wrong and then the right one, and
// is crashed; no form of either password may appear in any file under its folders, in what it printed, or in the
// window title.
#include "providers/conn_state_provider.h"
#include "services/mqtt_service.h"
#include "support/screen_fixture.h"
#include "support/secret_scan.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// Set in the child that runs the window.
const char *const kChildFlag = "TORVIK_TEST_EXPOSURE_CHILD";
// Characters that percent-encoding, URL user info and JSON would each change.
const char *const kWrongPassword = "Wr0ng:p@ss/w%rd+Leak\"7e3";

QString brokerPassword()
{
    return qEnvironmentVariable("TORVIK_TEST_MQTT_PASSWORD");
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The child's whole run: each step prints one line; then it waits, connected, to be crashed.
int runWindow(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    ScreenFixture ui;
    // The session's diagnostic lines, which nothing in the program shows, are printed here to be scanned too.
    QObject::connect(ui.scope().mqttService(), &MqttService::logLine,
                     [](const QString &line) { say(QStringLiteral("log: ") + line); });
    auto editAndSave = [&](const std::function<void()> &fill) {
        fill();
        ui.click(QStringLiteral("saveButton"));
        return ui.waitForScreen(QStringLiteral("connectionsHomeScreen"));
    };
    auto connect = [&] {
        QTest::qWait(300); // the card's entrance
        ui.click(QStringLiteral("connectionCard"));
        return ui.waitForScreen(QStringLiteral("workspaceScreen"));
    };

    ui.click(QStringLiteral("emptyStateAddButton"));
    if (!ui.waitForScreen(QStringLiteral("connectionEditScreen")))
        return 2;
    const bool saved = editAndSave([&] {
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Exposure"));
        ui.typeInto(QStringLiteral("hostField"), QStringLiteral("127.0.0.1"));
        ui.typeInto(QStringLiteral("portField"), qEnvironmentVariable("TORVIK_TEST_MQTT_AUTH_PORT"));
        ui.typeInto(QStringLiteral("usernameField"), qEnvironmentVariable("TORVIK_TEST_MQTT_USER"));
        ui.typeInto(QStringLiteral("passwordField"), QString::fromLatin1(kWrongPassword));
    });
    if (!saved || !connect())
        return 3;
    say(QStringLiteral("wrong password: ") + ui.waitForNotice(QStringLiteral("Connection error: ")));
    say(QStringLiteral("title: ") + ui.window()->title());
    say(QStringLiteral("shown: ") + ui.visibleTexts().join(QLatin1Char('|')));
    ui.click(QStringLiteral("disconnectButton"));
    if (!ui.waitForScreen(QStringLiteral("connectionsHomeScreen")))
        return 4;

    QTest::qWait(300);
    ui.click(QStringLiteral("editButton"));
    if (!ui.waitForScreen(QStringLiteral("connectionEditScreen"))
        || !QTest::qWaitFor([&] { return ui.currentScreen()->property("loaded").toBool(); }))
        return 5;
    if (!editAndSave([&] { ui.typeInto(QStringLiteral("passwordField"), brokerPassword()); }) || !connect())
        return 6;
    const bool connected = QTest::qWaitFor(
        [&] { return ui.scope().connState()->value() == std::optional(MqttConnState::connected); }, 10000);
    say(connected ? QStringLiteral("connected") : QStringLiteral("not connected"));
    say(QStringLiteral("title: ") + ui.window()->title());
    say(QStringLiteral("shown: ") + ui.visibleTexts().join(QLatin1Char('|')));
    say(QStringLiteral("ready"));
    return QGuiApplication::exec();
}

} // namespace

class PasswordExposureTest : public QObject
{
    Q_OBJECT

private slots:
    void formsCoverTheCommonEncodings()
    {
        const QString password = QString::fromLatin1(kWrongPassword);
        const QByteArray utf8 = password.toUtf8();
        for (const QByteArray &text : {QByteArray("user:") + utf8.toBase64(), ("Basic " + ("u:" + utf8).toBase64()),
                                       "x=" + QUrl::toPercentEncoding(password), utf8.toHex() + "00",
                                       "\"" + utf8.toBase64(QByteArray::Base64UrlEncoding) + "\""})
            QVERIFY2(!secret_scan::formIn(text, {password}).isEmpty(), text.constData());
        QVERIFY(secret_scan::formIn("Wr0ng:p@ss/w%rd+Leak", {password}).isEmpty());
    }

    void noPasswordInFilesOutputOrTitle()
    {
        QTemporaryDir sandbox;
        const QString home = sandbox.filePath(QStringLiteral("home"));
        const QString tmp = sandbox.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(tmp));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home);
        for (const auto &[name, path] : {std::pair{"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"},
                                         {"XDG_CACHE_HOME", ".cache"}, {"XDG_STATE_HOME", ".local/state"}})
            env.insert(QString::fromLatin1(name), home + QLatin1Char('/') + QString::fromLatin1(path));
        env.insert(QStringLiteral("TMPDIR"), tmp); // the boxes of the window's storage
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        env.insert(QStringLiteral("MQTT_C_CLIENT_TRACE"), sandbox.filePath(QStringLiteral("mqtt-trace.log")));
        env.insert(QStringLiteral("MQTT_C_CLIENT_TRACE_LEVEL"), QStringLiteral("MAXIMUM"));
        // In a sanitizer build the signal below must still end the child as a crash, not as the sanitizer's report.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":handle_segv=0"));

        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(sandbox.path());
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QByteArray err;
        auto readyOrEnded = [&] {
            out += child.readAllStandardOutput();
            err += child.readAllStandardError();
            return out.contains("ready\n") || child.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readyOrEnded(), 90000);
        if (child.state() == QProcess::Running)
            ::kill(pid_t(child.processId()), SIGSEGV);
        QVERIFY(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        err += child.readAllStandardError();
        QVERIFY2(out.contains("ready\n"), (out + err.right(4000)).constData());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
        const qsizetype logged = lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("log: ")); });
        QVERIFY(logged >= 2); // the refused and the accepted connect
        QVERIFY2(lines[0].startsWith(QStringLiteral("wrong password: Connection error: ")), qPrintable(lines[0]));
        QCOMPARE(lines[3], QStringLiteral("connected"));
        QVERIFY2(lines[1] == lines[4] && lines[1].startsWith(QStringLiteral("title: TORVIK MQTT Client")),
                 qPrintable(lines[1]));
        // The logging rules took effect: the toolkit's own debug categories spoke.
        QVERIFY2(err.contains("qt."), err.left(2000).constData());
        QVERIFY(QFile::exists(sandbox.filePath(QStringLiteral("mqtt-trace.log"))));

        const QStringList passwords{QString::fromLatin1(kWrongPassword), brokerPassword()};
        QCOMPARE(secret_scan::formIn(out, passwords), QString());
        QCOMPARE(secret_scan::formIn(err, passwords), QString());
        int scanned = 0;
        QCOMPARE(secret_scan::filesHolding(sandbox.path(), passwords, &scanned), QStringList());
        if (qEnvironmentVariableIsSet("TORVIK_TEST_KEYRING_HOME"))
            QCOMPARE(secret_scan::filesHolding(qEnvironmentVariable("TORVIK_TEST_KEYRING_HOME"), passwords, &scanned),
                     QStringList());
        qInfo("%d files, %lld bytes of output and %lld of messages scanned", scanned, qlonglong(out.size()),
              qlonglong(err.size()));
        QVERIFY(scanned >= 4); // the three boxes and the trace at least
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildFlag))
        return runWindow(argc, argv);
    QCoreApplication app(argc, argv);
    PasswordExposureTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_password_exposure.moc"
