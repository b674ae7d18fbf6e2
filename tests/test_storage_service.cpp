// The storage service over its boxes: settings readers and writers, window geometry, kinds.
#include "services/secret_store.h"
#include "services/storage_service.h"

#include "utils/blocking_wait.h"
#include <QTemporaryDir>
#include <QTest>

class StorageServiceTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SecretStore m_secrets;
    std::unique_ptr<StorageService> m_storage;

private slots:
    void init()
    {
        m_storage.reset();
        for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
        m_storage = std::make_unique<StorageService>(m_dir.path(), m_secrets);
        blockingWait(m_storage->init());
    }

    void opensTheThreeBoxes()
    {
        for (const char *name : {"profiles", "subscriptions", "settings"}) {
            QVERIFY(QFile::exists(m_dir.filePath(QLatin1String(name) + QLatin1String(".box"))));
            QVERIFY(QFile::exists(m_dir.filePath(QLatin1String(name) + QLatin1String(".lock"))));
        }
    }

    void readersOnAFreshBox()
    {
        QVERIFY(!m_storage->themeMode());
        QVERIFY(!m_storage->locale());
        QVERIFY(!m_storage->viewMode());
        QVERIFY(!m_storage->displayFormat());
        QVERIFY(!m_storage->msgDisplayMode());
        QVERIFY(!m_storage->treeFontSize());
        QVERIFY(!m_storage->flashStyle());
        QVERIFY(!m_storage->flashColor());
        QVERIFY(!m_storage->flashBg());
        QVERIFY(!m_storage->saveWindowSize());
        QVERIFY(!m_storage->saveWindowPos());
        QVERIFY(!m_storage->windowX());
        QVERIFY(!m_storage->activeProfileId());
        QVERIFY(m_storage->listProfiles().isEmpty());
    }

    void writersRoundTripAndSurviveReopening()
    {
        blockingWait(m_storage->setWindowRect(10, 20, 1000, 700));
        blockingWait(m_storage->setThemeMode(QStringLiteral("dark")));
        blockingWait(m_storage->setTreeFontSize(16.5));
        blockingWait(m_storage->setSaveWindowPos(true));
        blockingWait(m_storage->setFlashBg(QStringLiteral("off")));
        blockingWait(m_storage->setActiveProfileId(QStringLiteral("p1")));

        m_storage.reset();
        m_storage = std::make_unique<StorageService>(m_dir.path(), m_secrets);
        blockingWait(m_storage->init());
        QCOMPARE(m_storage->windowX(), std::optional<double>(10));
        QCOMPARE(m_storage->windowY(), std::optional<double>(20));
        QCOMPARE(m_storage->windowW(), std::optional<double>(1000));
        QCOMPARE(m_storage->windowH(), std::optional<double>(700));
        QCOMPARE(m_storage->themeMode(), std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(m_storage->treeFontSize(), std::optional<double>(16.5));
        QVERIFY(m_storage->saveWindowPos());
        QVERIFY(!m_storage->saveWindowSize());
        QCOMPARE(m_storage->flashBg(), std::optional<QString>(QStringLiteral("off")));
        QCOMPARE(m_storage->activeProfileId(), std::optional<QString>(QStringLiteral("p1")));

        blockingWait(m_storage->setActiveProfileId(std::nullopt));
        QVERIFY(!m_storage->settingsBox().contains(QStringLiteral("activeProfileId")));
    }

    void setLocaleNoneRemovesTheKey()
    {
        blockingWait(m_storage->setLocale(QStringLiteral("ru")));
        QCOMPARE(m_storage->locale(), std::optional<QString>(QStringLiteral("ru")));
        blockingWait(m_storage->setLocale(std::nullopt));
        QVERIFY(!m_storage->locale());
        QVERIFY(!m_storage->settingsBox().contains(QStringLiteral("locale")));
    }

    void valuesOfAnotherKindReadAsAbsent()
    {
        box::Box &settings = m_storage->settingsBox();
        settings.put(QStringLiteral("themeMode"), 3.0);
        settings.put(QStringLiteral("saveWindowPos"), QStringLiteral("true"));
        settings.put(QStringLiteral("windowX"), QStringLiteral("10"));
        settings.put(QStringLiteral("windowY"), std::int64_t(25)); // integers are numbers too
        settings.put(QStringLiteral("activeProfileId"), true);
        QVERIFY(!m_storage->themeMode());
        QVERIFY(!m_storage->saveWindowPos());
        QVERIFY(!m_storage->windowX());
        QCOMPARE(m_storage->windowY(), std::optional<double>(25));
        QVERIFY(!m_storage->activeProfileId());
    }

    void failedWriteReachesTheCaller()
    {
        m_storage->settingsBox().close();
        QVERIFY_THROWS_EXCEPTION(box::BoxError, blockingWait(m_storage->setThemeMode(QStringLiteral("light"))));
    }
};

QTEST_GUILESS_MAIN(StorageServiceTest)
#include "test_storage_service.moc"
