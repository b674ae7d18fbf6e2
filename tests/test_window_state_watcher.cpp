// Window geometry persistence: one save per burst of moves, at once on close, and only what the flags ask for.
#include "app/window_state_watcher.h"
#include "providers/save_window_pos_notifier.h"
#include "providers/save_window_size_notifier.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {
// Four real-number frames of the window keys: 4 + 1 + 1 + 7 (key) + 1 + 8 + 4 bytes each.
constexpr qint64 kOneSaveBytes = 4 * 26;
} // namespace

class WindowStateWatcherTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SecretStore m_secrets;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<SaveWindowPosNotifier> m_positionFlag;
    std::unique_ptr<SaveWindowSizeNotifier> m_sizeFlag;
    std::unique_ptr<QWindow> m_window;

    void setUp(bool savePosition, bool saveSize)
    {
        blockingWait(m_storage->setSaveWindowPos(savePosition));
        blockingWait(m_storage->setSaveWindowSize(saveSize));
        m_positionFlag = std::make_unique<SaveWindowPosNotifier>(*m_storage);
        m_sizeFlag = std::make_unique<SaveWindowSizeNotifier>(*m_storage);
        m_window = std::make_unique<QWindow>();
        m_window->setGeometry(100, 100, 640, 480);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents(); // the show's own move and resize events come before the watcher
    }

    qint64 written() const { return m_storage->settingsBox().writePosition(); }

    void closeWindow()
    {
        QCloseEvent close;
        QCoreApplication::sendEvent(m_window.get(), &close);
    }

private slots:
    void init()
    {
        m_window.reset();
        m_storage.reset();
        for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
        m_storage = std::make_unique<StorageService>(m_dir.path(), m_secrets);
        blockingWait(m_storage->init());
    }

    void burstOfMovesIsSavedOnce()
    {
        setUp(true, true);
        WindowStateWatcher watcher(*m_window, *m_storage, *m_positionFlag, *m_sizeFlag, true);
        const qint64 before = written();
        QElapsedTimer sinceLastMove;
        for (int i = 1; i <= 5; ++i) {
            m_window->setPosition(100 + 10 * i, 100 + 5 * i);
            sinceLastMove.start();
            QTest::qWait(100);
        }
        QCOMPARE(written(), before);
        QTRY_COMPARE_WITH_TIMEOUT(m_storage->windowX(), std::optional<double>(150), 2000);
        QVERIFY(sinceLastMove.elapsed() >= WindowStateWatcher::kSaveDelayMs);
        QCOMPARE(m_storage->windowY(), std::optional<double>(125));
        QCOMPARE(m_storage->windowW(), std::optional<double>(640));
        QCOMPARE(written() - before, kOneSaveBytes);
    }

    void closeSavesAtOnce()
    {
        setUp(true, false);
        WindowStateWatcher watcher(*m_window, *m_storage, *m_positionFlag, *m_sizeFlag, true);
        m_window->setPosition(321, 123);
        QCoreApplication::processEvents(); // the move schedules a save that the close must replace
        closeWindow();
        QCOMPARE(m_storage->windowX(), std::optional<double>(321));
        QCOMPARE(m_storage->windowY(), std::optional<double>(123));
        const qint64 afterClose = written();
        QTest::qWait(WindowStateWatcher::kSaveDelayMs + 100); // the cancelled timer must not save again
        QCOMPARE(written(), afterClose);
    }

    void sizeOnlyKeepsOrFillsThePosition()
    {
        setUp(false, true);
        WindowStateWatcher watcher(*m_window, *m_storage, *m_positionFlag, *m_sizeFlag, true);
        m_window->resize(800, 600);
        closeWindow();
        // Nothing stored yet: the current position fills in.
        QCOMPARE(m_storage->windowX(), std::optional<double>(m_window->x()));
        QCOMPARE(m_storage->windowW(), std::optional<double>(800));
        QCOMPARE(m_storage->windowH(), std::optional<double>(600));

        blockingWait(m_storage->setWindowRect(7, 8, 1, 1));
        m_window->resize(900, 700);
        closeWindow();
        QCOMPARE(m_storage->windowX(), std::optional<double>(7));
        QCOMPARE(m_storage->windowY(), std::optional<double>(8));
        QCOMPARE(m_storage->windowW(), std::optional<double>(900));
    }

    void nothingIsSavedWhenOffOrDisabled_data()
    {
        QTest::addColumn<bool>("flags");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both flags off") << false << true;
        QTest::newRow("watcher disabled") << true << false;
    }

    void nothingIsSavedWhenOffOrDisabled()
    {
        QFETCH(bool, flags);
        QFETCH(bool, enabled);
        setUp(flags, flags);
        WindowStateWatcher watcher(*m_window, *m_storage, *m_positionFlag, *m_sizeFlag, enabled);
        const qint64 before = written();
        m_window->setPosition(222, 111);
        m_window->resize(700, 500);
        QTest::qWait(WindowStateWatcher::kSaveDelayMs + 100);
        closeWindow();
        QCOMPARE(written(), before);
        QVERIFY(!m_storage->windowX());
    }
};

QTEST_MAIN(WindowStateWatcherTest)
#include "test_window_state_watcher.moc"
