// The program as a whole: its boxes in the documents folder, and a second instance refused with a clear message
// when the running one cannot be asked to come to the front.
#include "services/box/box.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "support/box_damage.h"
#include "support/tmpfs_mount.h"
#include "utils/blocking_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <thread>

namespace {

// Set in the child that writes until it is killed: the folder of its boxes, and the first round it writes.
const char *const kWriterDirVar = "TORVIK_TEST_WRITER_DIR";
const char *const kWriterFromVar = "TORVIK_TEST_WRITER_FROM";

// What round i of the writer stores: a profile under one of three ids that it keeps rewriting, and every seventh
// round a profile of its own that is never written again.
const int kCyclingProfiles = 3;
const int kKeptEvery = 7;

ConnectionProfile writtenProfile(const QString &id, int round)
{
    ConnectionProfile profile = ConnectionProfile::blank().copyWith(
        {.name = QStringLiteral("round %1").arg(round), .port = 1 + round % 65535});
    profile.id = id;
    return profile;
}

QString cyclingId(int round)
{
    return QStringLiteral("cycling-%1").arg(round % kCyclingProfiles);
}

QString keptId(int round)
{
    return QStringLiteral("kept-%1").arg(round);
}

// The child's whole run: in rounds i = from, from + 1, ... stores the window rectangle (i, i, i, i), the flash
// colour "colour i" and the profiles of round i, and prints i once all of them have completed, until it is killed.
int runWriter(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SecretStore secrets;
    StorageService storage(qEnvironmentVariable(kWriterDirVar), secrets);
    blockingWait(storage.init());
    const int from = qMax(1, qEnvironmentVariableIntValue(kWriterFromVar));
    for (int i = from;; ++i) {
        blockingWait(storage.setWindowRect(i, i, i, i));
        blockingWait(storage.setFlashColor(QStringLiteral("colour %1").arg(i)));
        blockingWait(storage.saveProfile(writtenProfile(cyclingId(i), i)));
        if (i % kKeptEvery == 0)
            blockingWait(storage.saveProfile(writtenProfile(keptId(i), i)));
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

// The round a stored value names ("colour 12", "round 12"), or -1 when it is not of that form.
int roundIn(const QString &text, const QString &prefix)
{
    bool ok = false;
    const int round = text.startsWith(prefix) ? text.mid(prefix.size()).toInt(&ok) : -1;
    return ok ? round : -1;
}

// Checks what a restart reads after the writer completed round `done` and may have been inside round done + 1:
// every value is that of the last completed write of its key or of the round in progress, and every kept
// profile of a completed round is there. Empty when all holds, else what did not.
QString checkWrittenState(const StorageService &storage, int done)
{
    auto either = [done](int round, int lastCompleted) { return round == lastCompleted || round == done + 1; };
    for (const std::optional<double> value :
         {storage.windowX(), storage.windowY(), storage.windowW(), storage.windowH()}) {
        if (value && *value != int(*value))
            return QStringLiteral("window value %1").arg(*value);
        if (done == 0 ? value && *value != 1 : !value || !either(int(*value), done))
            return QStringLiteral("window value %1").arg(value ? QString::number(*value) : QStringLiteral("none"));
    }
    const std::optional<QString> colour = storage.flashColor();
    const int colourRound = colour ? roundIn(*colour, QStringLiteral("colour ")) : 0;
    if (done == 0 ? colourRound != 0 && colourRound != 1 : !either(colourRound, done))
        return QStringLiteral("flash colour %1").arg(colour.value_or(QStringLiteral("none")));

    const QList<ConnectionProfile> profiles = storage.listProfiles();
    if (profiles.size() != storage.profilesBox().size())
        return QStringLiteral("%1 of %2 profile records readable").arg(profiles.size()).arg(storage.profilesBox().size());
    QSet<QString> ids;
    for (const ConnectionProfile &profile : profiles) {
        ids.insert(profile.id);
        const int round = roundIn(profile.name, QStringLiteral("round "));
        const bool kept = profile.id.startsWith(QStringLiteral("kept-"));
        // The last completed round that wrote this cycling id.
        const int lastCompleted = done - ((done - round) % kCyclingProfiles + kCyclingProfiles) % kCyclingProfiles;
        const bool fits = round > 0 && profile.port == 1 + round % 65535
            && (kept ? profile.id == keptId(round) && round <= done + 1
                     : profile.id == cyclingId(round) && either(round, lastCompleted));
        if (!fits)
            return QStringLiteral("profile %1 named \"%2\"").arg(profile.id, profile.name);
    }
    for (int round = 1; round <= done; ++round) {
        if ((round % kKeptEvery == 0 && !ids.contains(keptId(round)))
            || (round > done - kCyclingProfiles && !ids.contains(cyclingId(round))))
            return QStringLiteral("no profile of completed round %1").arg(round);
    }
    return {};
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

    // How a run of the program with `home` ended, when it ended within 15 s; a run that goes on is killed.
    struct Ending {
        bool finished = false;
        int exitCode = 0;
        QString error;
    };
    static Ending runWithHome(const QString &home) { return run(environmentWithHome(home)); }

    static Ending run(const QProcessEnvironment &env)
    {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TORVIK_APP_PATH), {});
        Ending ending;
        ending.finished = app.waitForFinished(15000);
        ending.exitCode = app.exitCode();
        ending.error = QString::fromLocal8Bit(app.readAllStandardError());
        return ending;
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

        const Ending second = runWithHome(home.path());
        QVERIFY(second.finished);
        QVERIFY(second.exitCode != 0);
        QVERIFY2(second.error.contains(QStringLiteral("in use by another running instance")), qPrintable(second.error));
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

    // Killed at random moments, 50 times over the same boxes (mid-write, mid-compaction, while opening and
    // repairing): every restart opens, reads only values that were written, and keeps every completed write.
    void writerKilledAtRandomMomentsLosesNothingCompleted()
    {
        QTemporaryDir dir;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        int done = 0;
        int killedInCompaction = 0;
        int repaired = 0;
        for (int kill = 1; kill <= 50; ++kill) {
            const QString context = QStringLiteral("kill %1 after round %2, seed %3").arg(kill).arg(done).arg(seed);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kWriterDirVar), dir.path());
            env.insert(QString::fromLatin1(kWriterFromVar), QString::number(done + 1));
            QProcess writer;
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY2(writer.waitForStarted(), qPrintable(context));

            // One kill in five lands anywhere in the first 60 ms (opening, repairing); the others after a random
            // number of completed rounds and up to about one more round later.
            QByteArray output;
            if (random.bounded(5) == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(60000)));
            } else {
                const int rounds = 1 + random.bounded(25);
                QElapsedTimer waited;
                waited.start();
                while (output.count('\n') < rounds && waited.elapsed() < 30000) {
                    writer.waitForReadyRead(100);
                    output += writer.readAllStandardOutput();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(40000)));
            }
            writer.kill();
            QVERIFY2(writer.waitForFinished(), qPrintable(context));
            output += writer.readAllStandardOutput();
            const QList<QByteArray> lines = output.left(output.lastIndexOf('\n') + 1).split('\n');
            if (lines.size() >= 2)
                done = lines.at(lines.size() - 2).toInt();

            for (const char *name : {"profiles", "settings"})
                killedInCompaction += QFile::exists(dir.filePath(QString::fromLatin1(name) + box::Box::kCompactionExtension));
            SecretStore secrets;
            StorageService restarted(dir.path(), secrets);
            try {
                blockingWait(restarted.init());
            } catch (const std::exception &error) {
                QFAIL(qPrintable(context + QStringLiteral(": reopening failed: ") + QString::fromUtf8(error.what())));
            }
            repaired += int(restarted.recoveries().size());
            const QString wrong = checkWrittenState(restarted, done);
            QVERIFY2(wrong.isEmpty(), qPrintable(context + QStringLiteral(": ") + wrong));
        }
        qInfo("50 kills, %d rounds completed, %d with a compaction under way, %d boxes repaired on restart", done,
              killedInCompaction, repaired);
        QVERIFY(done >= 50);
    }

    // A profiles box damaged in the middle: the program starts with what it could keep and says on standard
    // error what the home screen says, the box, the entry lost, the three kept after it and the copy.
    void repairedBoxIsToldOnStandardError()
    {
        QTemporaryDir home;
        const QString documents = home.filePath(QStringLiteral("Documents"));
        {
            SecretStore secrets;
            StorageService storage(documents, secrets);
            blockingWait(storage.init());
            for (int round = 1; round <= 5; ++round)
                blockingWait(storage.saveProfile(writtenProfile(keptId(round), round)));
        }
        QVERIFY(damageSecondFrame(QDir(documents).filePath(QStringLiteral("profiles.box"))));

        QProcess app;
        QProcessEnvironment english = environmentWithHome(home.path());
        english.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        english.remove(QStringLiteral("LANGUAGE"));
        app.setProcessEnvironment(english);
        app.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(app.waitForStarted());
        const QString lead = QStringLiteral("The file of \"profiles\" was damaged and has been repaired. Entries that "
                                            "could not be read: 1; later entries kept: 3. The damaged file was copied to ");
        QString errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += QString::fromLocal8Bit(app.readAllStandardError())).contains(lead), 15000);
        app.kill();
        app.waitForFinished();
        const QStringList copies = QDir(documents).entryList({QStringLiteral("profiles.box.damaged-*")});
        QCOMPARE(copies.size(), 1);
        QVERIFY2(errors.contains(lead + QDir(documents).filePath(copies.first()) + QLatin1Char('\n')), qPrintable(errors));
    }

    // The reason comes in the system's language: the stored one cannot be read.
    void unwritableDocumentsFolderIsReported_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::newRow("en") << "en_US.UTF-8" << "TORVIK MQTT Client cannot start"
                            << "Cannot create the storage folder";
        QTest::newRow("ru") << "ru_RU.UTF-8" << "Не удаётся запустить TORVIK MQTT Client"
                            << "Не удаётся создать папку хранилища";
    }

    void unwritableDocumentsFolderIsReported()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, reason);
        QTemporaryDir home;
        // A plain file where the documents folder should be: no folder can be made there, even as root.
        QFile blocker(home.filePath(QStringLiteral("Documents")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QProcessEnvironment env = environmentWithHome(home.path());
        for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
            env.insert(QString::fromLatin1(variable), language);
        env.insert(QStringLiteral("LANGUAGE"), language.left(2));
        const Ending app = run(env);
        QVERIFY(app.finished);
        QVERIFY(app.exitCode != 0);
        const QString &error = app.error;
        QVERIFY2(error.contains(title + QStringLiteral(": ") + reason), qPrintable(error));
    }

    // A documents folder on a read-only file system, empty or holding the boxes of an earlier run: the start
    // stops with the cause, naming the file it could not open.
    void readOnlyDocumentsFolderIsReported_data()
    {
        QTest::addColumn<bool>("withBoxes");
        QTest::newRow("empty") << false;
        QTest::newRow("holding boxes") << true;
    }

    void readOnlyDocumentsFolderIsReported()
    {
        QFETCH(bool, withBoxes);
        TmpfsMount mount(1 << 20);
        if (!mount.isMounted())
            QSKIP(qPrintable(QStringLiteral("no read-only folder can be made: ") + mount.whyNot()));
        const QString documents = mount.path() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(documents));
        if (withBoxes) {
            for (const char *name : {"profiles", "subscriptions", "settings"})
                box::Box::open(documents, QString::fromLatin1(name))->put(QStringLiteral("k"), true);
        }
        QVERIFY2(mount.remountReadOnly(), qPrintable(mount.whyNot()));

        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
        QFile userDirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
        userDirs.close();

        const Ending app = runWithHome(home.path());
        QVERIFY(app.finished);
        QVERIFY(app.exitCode != 0);
        const QString &error = app.error;
        for (const QString &part : {QStringLiteral("cannot start"), QStringLiteral("Read-only file system"),
                                    documents + QStringLiteral("/profiles.lock")})
            QVERIFY2(error.contains(part), qPrintable(error));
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
