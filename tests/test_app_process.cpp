// The program as a whole: its boxes in the documents folder, and a second instance refused with a clear message
// when the running one cannot be asked to come to the front.
#include "services/box/box.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_GUILESS_MAIN(AppProcessTest)
#include "test_app_process.moc"
