// Profiles in the "profiles" box and passwords in the system keyring (the Secret Service started by test.sh).
#include "app/app_scope.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "support/secret_scan.h"
#include "utils/blocking_wait.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Set in the child process that runs without any reachable keyring.
const char *const kChildFlag = "TORVIK_TEST_NO_KEYRING_CHILD";
const char *const kChildDirVar = "TORVIK_TEST_CHILD_BOX_DIR";
const char *const kChildSecret = "unseen-Pa55-7d3f";

ConnectionProfile named(const QString &name)
{
    return ConnectionProfile::blank().copyWith({.name = name});
}

QStringList namesOf(const QList<ConnectionProfile> &profiles)
{
    QStringList names;
    for (const ConnectionProfile &p : profiles)
        names << p.name;
    return names;
}

// Files under `root` (hidden ones included) whose bytes contain `needle`.
QStringList filesContaining(const QString &root, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

// The child's whole run, without any keyring: a profile without a password saves, lists once and connects;
// one with a password is refused with the keyring error and leaves no record. Prints one line per step.
int runWithoutKeyring(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SecretStore secrets;
    StorageService storage(qEnvironmentVariable(kChildDirVar), secrets);
    blockingWait(storage.init());
    AppScope scope(&storage);
    ConnectionsNotifier &connections = *scope.connections();

    auto report = [](const char *what, QCoro::Task<> task) {
        try {
            blockingWait(std::move(task));
            std::printf("%s: ok\n", what);
        } catch (const std::exception &error) {
            std::printf("%s: %s\n", what, error.what());
        }
    };
    const ConnectionProfile open = ConnectionProfile::blank().copyWith(
        {.name = QStringLiteral("open"), .host = QStringLiteral("127.0.0.1"),
         .port = qEnvironmentVariableIntValue("TORVIK_TEST_MQTT_TCP_PORT")});
    report("save without password", connections.save(open, QString()));
    std::printf("listed: %lld\n", qlonglong(connections.value().size()));
    report("connect", scope.connectionActions()->connectTo(open.id));
    report("disconnect", scope.connectionActions()->disconnect());

    const ConnectionProfile secret = ConnectionProfile::blank().copyWith({.name = QStringLiteral("secret")});
    report("save with password", connections.save(secret, QString::fromLatin1(kChildSecret)));
    std::printf("listed: %lld, records: %d\n", qlonglong(connections.value().size()), storage.profilesBox().size());
    report("read", [&]() -> QCoro::Task<> {
        if (co_await storage.readPassword(open.id))
            throw std::runtime_error("a password was found");
    }());
    report("delete", connections.remove(open.id));
    std::printf("listed after delete: %lld\n", qlonglong(connections.value().size()));
    std::fflush(stdout);
    return 0;
}

} // namespace

class ProfileStorageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SecretStore m_secrets;
    std::unique_ptr<StorageService> m_storage;

    StorageService &storage() { return *m_storage; }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_storage = std::make_unique<StorageService>(m_dir.path(), m_secrets);
        blockingWait(m_storage->init());
    }

    void cleanup() { m_storage.reset(); }

    void saveReplacesTheRecordWithTheSameId()
    {
        const ConnectionProfile first = named(QStringLiteral("one"));
        blockingWait(storage().saveProfile(first));
        blockingWait(storage().saveProfile(first.copyWith({.name = QStringLiteral("two"), .port = 1884})));
        const auto profiles = storage().listProfiles();
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles[0].id, first.id);
        QCOMPARE(profiles[0].name, QStringLiteral("two"));
        QCOMPARE(profiles[0].port, 1884);
    }

    void listIsSortedByLowerCasedName()
    {
        for (const char *name : {"beta", "Alpha", "alpha2", "Ärger", "Zulu"})
            blockingWait(storage().saveProfile(named(QString::fromUtf8(name))));
        QCOMPARE(namesOf(storage().listProfiles()),
                 QStringList({"Alpha", "alpha2", "beta", "Zulu", QString::fromUtf8("Ärger")}));
    }

    void deletingRemovesTheActiveIdOnlyForTheActiveProfile()
    {
        const ConnectionProfile active = named(QStringLiteral("active"));
        const ConnectionProfile other = named(QStringLiteral("other"));
        blockingWait(storage().saveProfile(active));
        blockingWait(storage().saveProfile(other));
        blockingWait(storage().setActiveProfileId(active.id));

        blockingWait(storage().deleteProfile(other.id));
        QCOMPARE(storage().activeProfileId(), std::optional(active.id));
        QCOMPARE(namesOf(storage().listProfiles()), QStringList{"active"});

        blockingWait(storage().deleteProfile(active.id));
        QCOMPARE(storage().activeProfileId(), std::nullopt);
        QVERIFY(!storage().settingsBox().contains(QStringLiteral("activeProfileId")));
        QVERIFY(storage().listProfiles().isEmpty());
    }

    void deletingAMissingIdChangesNothing()
    {
        const ConnectionProfile kept = named(QStringLiteral("kept"));
        blockingWait(storage().saveProfile(kept));
        blockingWait(storage().setActiveProfileId(kept.id));
        const qint64 profilesEnd = storage().profilesBox().writePosition();

        blockingWait(storage().deleteProfile(QStringLiteral("no-such-id")));

        QCOMPARE(storage().profilesBox().writePosition(), profilesEnd);
        QCOMPARE(storage().activeProfileId(), std::optional(kept.id));
        QCOMPARE(namesOf(storage().listProfiles()), QStringList{"kept"});
    }

    void undecodableRecordsAreSkippedAndKept()
    {
        const ConnectionProfile good = named(QStringLiteral("good"));
        blockingWait(storage().saveProfile(good));
        const std::vector<std::pair<QString, box::Value>> bad = {
            {QStringLiteral("k-not-json"), QStringLiteral("{not json")},
            // The codec rejects a number it cannot hold with an error of its own kind, not a parse error.
            {QStringLiteral("k-number-overflow"), QStringLiteral(R"({"id":"k-number-overflow","port":1e400})")},
            {QStringLiteral("k-no-id"), QStringLiteral(R"({"name":"nameless"})")},
            {QStringLiteral("k-port-text"), QStringLiteral(R"({"id":"k-port-text","port":"1883"})")},
            {QStringLiteral("k-array"), QStringLiteral("[1,2]")},
            {QStringLiteral("k-boolean"), true},
        };
        for (const auto &[key, value] : bad) {
            storage().profilesBox().put(key, value);
            // One warning naming the record's key.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QLatin1Char(' ') + QRegularExpression::escape(key) + QLatin1String(" : .+")));
        }
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        QCOMPARE(namesOf(storage().listProfiles()), QStringList{"good"});

        for (const auto &[key, value] : bad)
            QCOMPARE(storage().profilesBox().get(key), std::optional(value));
        QCOMPARE(storage().profilesBox().size(), int(bad.size()) + 1);
    }

    void passwordsLiveInTheKeyringUnderTheirKey()
    {
        const QString id = ConnectionProfile::blank().id;
        const QString first = QStringLiteral("first-Pa55-") + id.left(8);
        const QString second = QStringLiteral("second-Pa55-") + id.left(8);

        QCOMPARE(blockingWait(storage().readPassword(id)), std::nullopt);
        blockingWait(storage().writePassword(id, first));
        QCOMPARE(blockingWait(storage().readPassword(id)), std::optional(first));
        blockingWait(storage().writePassword(id, second));
        QCOMPARE(blockingWait(storage().readPassword(id)), std::optional(second));
        // The keyring entry is "pwd_" + id.
        QCOMPARE(blockingWait(m_secrets.read(QStringLiteral("pwd_") + id)), std::optional(second));

        // Never in the box files, nor in the keyring's files in the clear.
        QCOMPARE(filesContaining(m_dir.path(), second.toUtf8()), QStringList());
        if (qEnvironmentVariableIsSet("TORVIK_TEST_KEYRING_HOME"))
            QCOMPARE(filesContaining(qEnvironmentVariable("TORVIK_TEST_KEYRING_HOME"), second.toUtf8()), QStringList());

        // An empty password deletes the entry: none, not an empty text.
        blockingWait(storage().writePassword(id, QString()));
        QCOMPARE(blockingWait(storage().readPassword(id)), std::nullopt);
        blockingWait(storage().writePassword(id, QString())); // deleting again is harmless
    }

    void deletingAProfileDeletesItsPassword()
    {
        const ConnectionProfile profile = named(QStringLiteral("with password"));
        blockingWait(storage().saveProfile(profile));
        blockingWait(storage().writePassword(profile.id, QStringLiteral("gone-soon")));
        blockingWait(storage().deleteProfile(profile.id));
        QCOMPARE(blockingWait(storage().readPassword(profile.id)), std::nullopt);
    }

    // Without any keyring a profile without a password works, one with a password is refused with a clear
    // error, and the password is written nowhere else. The keyring library settles its backend once per
    // process, so this runs in a child.
    void noKeyringMeansAClearErrorAndNoFallback_data()
    {
        // The desktop decides which keyring the library talks to: the Secret Service, or the wallet daemon.
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("desktopVersion");
        QTest::newRow("secret service") << QString() << QString();
        QTest::newRow("wallet") << QStringLiteral("KDE") << QStringLiteral("4");
    }

    void noKeyringMeansAClearErrorAndNoFallback()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, desktopVersion);
        QTemporaryDir sandbox;
        QVERIFY(sandbox.isValid());
        const QString home = sandbox.filePath(QStringLiteral("home"));
        const QString boxes = sandbox.filePath(QStringLiteral("boxes"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(boxes));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                                 "GNOME_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + sandbox.filePath(QStringLiteral("no-bus")));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
        env.insert(QString::fromLatin1(kChildDirVar), boxes);
        if (!desktop.isEmpty()) {
            env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
            env.insert(QStringLiteral("KDE_SESSION_VERSION"), desktopVersion);
        }

        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(sandbox.path());
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(output + QString::fromUtf8(child.readAllStandardError())));

        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.mid(0, 4), QStringList({"save without password: ok", "listed: 1", "connect: ok", "disconnect: ok"}));
        // "save with password: The system keyring is unavailable (<what failed>: <why>)"
        QVERIFY2(lines[4].startsWith(QStringLiteral("save with password: The system keyring is unavailable (storing")),
                 qPrintable(lines[4]));
        QVERIFY2(lines[4].section(QStringLiteral("failed: "), 1).size() > 3, qPrintable(lines[4]));
        QCOMPARE(lines.mid(5), QStringList({"listed: 1, records: 1", "read: ok", "delete: ok", "listed after delete: 0"}));
        QCOMPARE(secret_scan::filesHolding(sandbox.path(), {QString::fromLatin1(kChildSecret)}), QStringList());
        QCOMPARE(secret_scan::formIn(output.toUtf8(), {QString::fromLatin1(kChildSecret)}), QString());
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildFlag))
        return runWithoutKeyring(argc, argv);
    QCoreApplication app(argc, argv);
    ProfileStorageTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_profile_storage.moc"
