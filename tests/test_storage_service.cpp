// The storage service over its boxes: settings readers and writers, window geometry, kinds.
#include "app/app_scope.h"
#include "support/temp_storage.h"
#include "support/tmpfs_mount.h"

#include <QTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class StorageServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStorage> m_storage;
    StorageService &storage() { return **m_storage; }

private slots:
    void init()
    {
        m_storage = std::make_unique<TempStorage>();
    }

    void opensTheThreeBoxes()
    {
        for (const char *name : {"profiles", "subscriptions", "settings"}) {
            QVERIFY(QFile::exists(m_storage->filePath(QLatin1String(name) + QLatin1String(".box"))));
            QVERIFY(QFile::exists(m_storage->filePath(QLatin1String(name) + QLatin1String(".lock"))));
        }
    }

    void readersOnAFreshBox()
    {
        QVERIFY(!storage().themeMode());
        QVERIFY(!storage().locale());
        QVERIFY(!storage().viewMode());
        QVERIFY(!storage().displayFormat());
        QVERIFY(!storage().msgDisplayMode());
        QVERIFY(!storage().treeFontSize());
        QVERIFY(!storage().flashStyle());
        QVERIFY(!storage().flashColor());
        QVERIFY(!storage().flashBg());
        QVERIFY(!storage().saveWindowSize());
        QVERIFY(!storage().saveWindowPos());
        QVERIFY(!storage().windowX());
        QVERIFY(!storage().activeProfileId());
        QVERIFY(storage().listProfiles().isEmpty());
    }

    void writersRoundTripAndSurviveReopening()
    {
        blockingWait(storage().setWindowRect(10, 20, 1000, 700));
        blockingWait(storage().setThemeMode(QStringLiteral("dark")));
        blockingWait(storage().setTreeFontSize(16.5));
        blockingWait(storage().setSaveWindowPos(true));
        blockingWait(storage().setFlashBg(QStringLiteral("off")));
        blockingWait(storage().setActiveProfileId(QStringLiteral("p1")));

        m_storage->reopen();
        QCOMPARE(storage().windowX(), std::optional<double>(10));
        QCOMPARE(storage().windowY(), std::optional<double>(20));
        QCOMPARE(storage().windowW(), std::optional<double>(1000));
        QCOMPARE(storage().windowH(), std::optional<double>(700));
        QCOMPARE(storage().themeMode(), std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(storage().treeFontSize(), std::optional<double>(16.5));
        QVERIFY(storage().saveWindowPos());
        QVERIFY(!storage().saveWindowSize());
        QCOMPARE(storage().flashBg(), std::optional<QString>(QStringLiteral("off")));
        QCOMPARE(storage().activeProfileId(), std::optional<QString>(QStringLiteral("p1")));

        blockingWait(storage().setActiveProfileId(std::nullopt));
        QVERIFY(!storage().settingsBox().contains(QStringLiteral("activeProfileId")));
    }

    void setLocaleNoneRemovesTheKey()
    {
        blockingWait(storage().setLocale(QStringLiteral("ru")));
        QCOMPARE(storage().locale(), std::optional<QString>(QStringLiteral("ru")));
        blockingWait(storage().setLocale(std::nullopt));
        QVERIFY(!storage().locale());
        QVERIFY(!storage().settingsBox().contains(QStringLiteral("locale")));
    }

    void valuesOfAnotherKindReadAsAbsent()
    {
        box::Box &settings = storage().settingsBox();
        settings.put(QStringLiteral("themeMode"), 3.0);
        settings.put(QStringLiteral("saveWindowPos"), QStringLiteral("true"));
        settings.put(QStringLiteral("windowX"), QStringLiteral("10"));
        settings.put(QStringLiteral("windowY"), std::int64_t(25)); // integers are numbers too
        settings.put(QStringLiteral("activeProfileId"), true);
        QVERIFY(!storage().themeMode());
        QVERIFY(!storage().saveWindowPos());
        QVERIFY(!storage().windowX());
        QCOMPARE(storage().windowY(), std::optional<double>(25));
        QVERIFY(!storage().activeProfileId());
    }

    // A box repaired while opening is named to the views for this start only.
    void repairedBoxesAreListedForThisStart()
    {
        blockingWait(storage().setThemeMode(QStringLiteral("dark")));
        QFile settings(m_storage->filePath(QStringLiteral("settings.box")));
        QVERIFY(settings.open(QIODevice::Append));
        settings.write("\x30\x00\x00", 3); // the start of a frame that never got written
        settings.close();

        m_storage->reopen();
        QCOMPARE(storage().recoveries().size(), 1);
        const box::Recovery repaired = storage().recoveries().first();
        QCOMPARE(repaired.boxName, QStringLiteral("settings"));
        QCOMPARE(repaired.unreadable, 1);
        QCOMPARE(repaired.laterKept, 0);
        QCOMPARE(AppScope(m_storage->get()).recoveryNotices(),
                 QStringList{QStringLiteral("The file of \"settings\" was damaged and has been repaired. Entries that "
                                            "could not be read: 1; later entries kept: 0. The damaged file was copied to ")
                             + repaired.copyPath});
        QCOMPARE(storage().themeMode(), std::optional<QString>(QStringLiteral("dark")));
        m_storage->reopen();
        QVERIFY(storage().recoveries().isEmpty());
    }

    void failedWriteReachesTheCaller()
    {
        storage().settingsBox().close();
        QVERIFY_THROWS_EXCEPTION(box::BoxError, blockingWait(storage().setThemeMode(QStringLiteral("light"))));
    }

    // A full disk: a setting and a profile with its password each fail with the file system's error, the boxes'
    // memory and files and the keyring stay as they were, and once there is room again the same writes succeed
    // and survive a restart. The values are larger than a page, so no slack at a file's end can take them.
    void fullDiskFailsWritesCleanly()
    {
        TmpfsMount mount(64 * 1024);
        if (!mount.isMounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + mount.whyNot()));
        SecretStore secrets;
        auto storage = std::make_unique<StorageService>(mount.path(), secrets);
        blockingWait(storage->init());
        auto scope = std::make_unique<AppScope>(storage.get());
        const ConnectionProfile before = ConnectionProfile::blank().copyWith({.name = QStringLiteral("before")});
        const QString oldPassword = QStringLiteral("old-") + before.id.left(8);
        const QString newPassword = QStringLiteral("new-") + before.id.left(8);
        blockingWait(scope->connections()->save(before, oldPassword));
        blockingWait(storage->setFlashColor(QStringLiteral("before")));
        const QString large(6000, QLatin1Char('x'));
        const ConnectionProfile after = before.copyWith({.name = large});

        mount.fill();
        const QStringList boxes{mount.path() + QStringLiteral("/settings.box"), mount.path() + QStringLiteral("/profiles.box")};
        const QByteArray settingsBytes = readFile(boxes[0]);
        const QByteArray profilesBytes = readFile(boxes[1]);
        auto failure = [](QCoro::Task<> task) {
            try {
                blockingWait(std::move(task));
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
            return QStringLiteral("no error");
        };
        const QString settingError = failure(storage->setFlashColor(large));
        QVERIFY2(settingError.contains(QStringLiteral("No space left on device")) && settingError.contains(boxes[0]),
                 qPrintable(settingError));
        QCOMPARE(storage->flashColor(), std::optional(QStringLiteral("before")));
        const QString profileError = failure(scope->connections()->save(after, newPassword));
        QVERIFY2(profileError.contains(QStringLiteral("No space left on device")), qPrintable(profileError));
        QCOMPARE(scope->connections()->value().constFirst().name, QStringLiteral("before"));
        QCOMPARE(storage->listProfiles().constFirst().name, QStringLiteral("before"));
        QCOMPARE(blockingWait(storage->readPassword(before.id)), std::optional(oldPassword));
        QCOMPARE(readFile(boxes[0]), settingsBytes);
        QCOMPARE(readFile(boxes[1]), profilesBytes);

        mount.freeRoom();
        blockingWait(storage->setFlashColor(large));
        blockingWait(scope->connections()->save(after, newPassword));
        scope.reset();
        storage = std::make_unique<StorageService>(mount.path(), secrets);
        blockingWait(storage->init());
        QVERIFY(storage->recoveries().isEmpty());
        QCOMPARE(storage->flashColor(), std::optional(large));
        QCOMPARE(storage->listProfiles().constFirst().name, large);
        QCOMPARE(blockingWait(storage->readPassword(before.id)), std::optional(newPassword));
        blockingWait(storage->writePassword(before.id, QString()));
    }
};

QTEST_GUILESS_MAIN(StorageServiceTest)
#include "test_storage_service.moc"
