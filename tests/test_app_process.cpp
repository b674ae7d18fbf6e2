// The program as a whole: its boxes in the documents folder, and a second instance refused with a clear message
// when the running one cannot be asked to come to the front.
#include "services/box/box.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Set in the child that writes until it is killed: the folder of its boxes.
const char *const kWriterDirVar = "TORVIK_TEST_WRITER_DIR";

// The child's whole run: stores window rectangles (i, i, i, i) for i = 1, 2, ... and prints i once the
// write has completed, until it is killed.
int runWriter(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SecretStore secrets;
    StorageService storage(qEnvironmentVariable(kWriterDirVar), secrets);
    blockingWait(storage.init());
    for (int i = 1;; ++i) {
        blockingWait(storage.setWindowRect(i, i, i, i));
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

} // namespace

class AppProcessTest : public QObject
{
    Q_OBJECT

private:
    static QProcessEnvironment environmentWithHome(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private slots:
    // The first instance is off the session bus, so it cannot answer the activation call: the box lock is
    // what keeps the second away.
    void unansweringFirstInstanceKeepsTheBoxesSecondIsRefused()
    {
        QTemporaryDir home;
        const QString documents = home.filePath(QStringLiteral("Documents"));
        // A stored setting, so that the box the first instance holds has content a second one could damage.
        box::Box::open(documents, QStringLiteral("settings"))->put(QStringLiteral("themeMode"), QStringLiteral("dark"));

        QProcess first;
        QProcessEnvironment offTheBus = environmentWithHome(home.path());
        offTheBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        offTheBus.remove(QStringLiteral("DISPLAY")); // no bus can be started for it either
        first.setProcessEnvironment(offTheBus);
        first.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(first.waitForStarted());
        const QStringList files{QStringLiteral("profiles.box"), QStringLiteral("subscriptions.box"),
                                QStringLiteral("settings.box"), QStringLiteral("profiles.lock"),
                                QStringLiteral("subscriptions.lock"), QStringLiteral("settings.lock")};
        for (const QString &file : files)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(documents).filePath(file)), 10000);
        QCOMPARE(first.state(), QProcess::Running);
        auto boxBytes = [&] {
            QList<QByteArray> bytes;
            for (const QString &file : files.mid(0, 3)) {
                QFile f(QDir(documents).filePath(file));
                bytes.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
            }
            return bytes;
        };
        const QList<QByteArray> before = boxBytes();
        QCOMPARE(before[2].size(), 28);

        QProcess second;
        second.setProcessEnvironment(environmentWithHome(home.path()));
        second.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(second.waitForFinished(15000));
        QVERIFY(second.exitCode() != 0);
        const QString error = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("in use by another running instance")), qPrintable(error));
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(boxBytes(), before);

        first.kill();
        first.waitForFinished();
    }

    // Killed in the middle of its writes, the program loses none that it completed: the next start reads
    // them all, at most with the one write in progress cut off.
    void killedWriterLosesNoCompletedWrite()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWriterDirVar), dir.path());
        QProcess writer;
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += writer.readAllStandardOutput()).count('\n') >= 200, 30000);
        writer.kill();
        QVERIFY(writer.waitForFinished());
        output += writer.readAllStandardOutput();
        const QList<QByteArray> lines = output.left(output.lastIndexOf('\n')).split('\n');
        const double completed = lines.last().toDouble();
        QVERIFY(completed >= 200);

        SecretStore secrets;
        StorageService restarted(dir.path(), secrets);
        blockingWait(restarted.init());
        for (const std::optional<double> value :
             {restarted.windowX(), restarted.windowY(), restarted.windowW(), restarted.windowH()}) {
            QVERIFY(value);
            QVERIFY2(*value >= completed && *value <= completed + 1, qPrintable(QString::number(*value)));
        }
    }

    void unwritableDocumentsFolderIsReported()
    {
        QTemporaryDir home;
        // A plain file where the documents folder should be: no folder can be made there, even as root.
        QFile blocker(home.filePath(QStringLiteral("Documents")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QProcess app;
        app.setProcessEnvironment(environmentWithHome(home.path()));
        app.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(app.waitForFinished(15000));
        QVERIFY(app.exitCode() != 0);
        const QString error = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("cannot start")), qPrintable(error));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kWriterDirVar))
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    AppProcessTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_app_process.moc"
