// Window geometry persistence: one save per burst of moves, at once on close, and only what the flags ask for.
#include "app/window_frame_fitter.h"
#include "app/window_state_watcher.h"
#include "providers/save_window_pos_notifier.h"
#include "providers/save_window_size_notifier.h"
#include "support/temp_storage.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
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
    std::unique_ptr<TempStorage> m_storage;
    StorageService &storage() const { return **m_storage; }
    std::unique_ptr<SaveWindowPosNotifier> m_positionFlag;
    std::unique_ptr<SaveWindowSizeNotifier> m_sizeFlag;
    std::unique_ptr<QWindow> m_window;

    void setUp(bool savePosition, bool saveSize)
    {
        blockingWait(storage().setSaveWindowPos(savePosition));
        blockingWait(storage().setSaveWindowSize(saveSize));
        m_positionFlag = std::make_unique<SaveWindowPosNotifier>(storage());
        m_sizeFlag = std::make_unique<SaveWindowSizeNotifier>(storage());
        m_window = std::make_unique<QWindow>();
        m_window->setGeometry(100, 100, 640, 480);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents(); // the show's own move and resize events come before the watcher
    }

    qint64 written() const { return storage().settingsBox().writePosition(); }

    void closeWindow()
    {
        QCloseEvent close;
        QCoreApplication::sendEvent(m_window.get(), &close);
    }

private slots:
    void init()
    {
        m_window.reset();
        m_storage = std::make_unique<TempStorage>();
    }

    void burstOfMovesIsSavedOnce()
    {
        setUp(true, true);
        WindowStateWatcher watcher(*m_window, storage(), *m_positionFlag, *m_sizeFlag, true);
        const qint64 before = written();
        QElapsedTimer sinceLastMove;
        for (int i = 1; i <= 5; ++i) {
            m_window->setFramePosition(QPoint(100 + 10 * i, 100 + 5 * i));
            sinceLastMove.start();
            QTest::qWait(100);
        }
        QCOMPARE(written(), before);
        QTRY_COMPARE_WITH_TIMEOUT(storage().windowX(), std::optional<double>(150), 2000);
        QVERIFY(sinceLastMove.elapsed() >= WindowStateWatcher::kSaveDelayMs);
        QCOMPARE(storage().windowY(), std::optional<double>(125));
        // The outer size: the window's 640 × 480 and its frame.
        QCOMPARE(storage().windowW(), std::optional<double>(m_window->frameGeometry().width()));
        QCOMPARE(written() - before, kOneSaveBytes);
    }

    void closeSavesAtOnce()
    {
        setUp(true, false);
        WindowStateWatcher watcher(*m_window, storage(), *m_positionFlag, *m_sizeFlag, true);
        m_window->setFramePosition(QPoint(321, 123));
        QCoreApplication::processEvents(); // the move schedules a save that the close must replace
        closeWindow();
        QCOMPARE(storage().windowX(), std::optional<double>(321));
        QCOMPARE(storage().windowY(), std::optional<double>(123));
        const qint64 afterClose = written();
        QTest::qWait(WindowStateWatcher::kSaveDelayMs + 100); // the cancelled timer must not save again
        QCOMPARE(written(), afterClose);
    }

    void sizeOnlyKeepsOrFillsThePosition()
    {
        setUp(false, true);
        WindowStateWatcher watcher(*m_window, storage(), *m_positionFlag, *m_sizeFlag, true);
        m_window->resize(800, 600);
        const QRect frame = m_window->frameGeometry();
        // The frame is not the inner area here, so what is stored below is the outer geometry.
        QVERIFY(frame != m_window->geometry());
        closeWindow();
        // Nothing stored yet: the current position fills in.
        QCOMPARE(storage().windowX(), std::optional<double>(frame.x()));
        QCOMPARE(storage().windowW(), std::optional<double>(frame.width()));
        QCOMPARE(storage().windowH(), std::optional<double>(frame.height()));

        blockingWait(storage().setWindowRect(7, 8, 1, 1));
        m_window->show();
        m_window->resize(900, 700);
        const int outerWidth = m_window->frameGeometry().width();
        closeWindow();
        QCOMPARE(storage().windowX(), std::optional<double>(7));
        QCOMPARE(storage().windowY(), std::optional<double>(8));
        QCOMPARE(storage().windowW(), std::optional<double>(outerWidth));
    }

    // Watching from before the first show: the window's own placement is no move of the user's.
    void placementBeforeShowWritesNothing()
    {
        blockingWait(storage().setSaveWindowPos(true));
        blockingWait(storage().setSaveWindowSize(true));
        SaveWindowPosNotifier positionFlag(storage());
        SaveWindowSizeNotifier sizeFlag(storage());
        m_window = std::make_unique<QWindow>();
        m_window->resize(700, 500);
        m_window->setFramePosition(QPoint(40, 30));
        WindowStateWatcher watcher(*m_window, storage(), positionFlag, sizeFlag, true);
        const qint64 before = written();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(WindowStateWatcher::kSaveDelayMs + 200);
        QCOMPARE(written(), before);
        m_window->setFramePosition(QPoint(60, 30));
        QTRY_COMPARE_WITH_TIMEOUT(storage().windowX(), std::optional<double>(60), 2000);
    }

    // Start-up placement is still settling (a window without a frame waits a few looks for one) when a move
    // and a resize come: they are the user's and are saved once it has settled; untouched, nothing is saved.
    void changeWhilePlacementSettlesIsTheUsers_data()
    {
        QTest::addColumn<bool>("userChanges");
        QTest::newRow("moved and resized at once") << true;
        QTest::newRow("left alone") << false;
    }

    void changeWhilePlacementSettlesIsTheUsers()
    {
        QFETCH(bool, userChanges);
        blockingWait(storage().setSaveWindowSize(true));
        SaveWindowPosNotifier positionFlag(storage());
        SaveWindowSizeNotifier sizeFlag(storage());
        m_window = std::make_unique<QWindow>();
        m_window->setFlag(Qt::FramelessWindowHint);
        m_window->resize(700, 500);
        m_window->setFramePosition(QPoint(40, 30));
        QPointer<WindowFrameFitter> fitter = new WindowFrameFitter(*m_window, QSize(700, 500));
        WindowStateWatcher watcher(*m_window, storage(), positionFlag, sizeFlag, true);
        watcher.holdUntilSettled(*fitter);
        const qint64 before = written();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (userChanges) {
            m_window->setFramePosition(QPoint(90, 60));
            m_window->resize(820, 610);
            QCoreApplication::processEvents();
            QVERIFY(fitter); // still waiting
        }
        QTRY_VERIFY(!fitter);
        if (!userChanges) {
            QTest::qWait(WindowStateWatcher::kSaveDelayMs + 200);
            QCOMPARE(written(), before);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(storage().windowW(), std::optional<double>(820), 2000);
        QCOMPARE(storage().windowH(), std::optional<double>(610));
        // No position stored yet: the current one fills in.
        QCOMPARE(storage().windowX(), std::optional<double>(90));
        QCOMPARE(storage().windowY(), std::optional<double>(60));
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
        WindowStateWatcher watcher(*m_window, storage(), *m_positionFlag, *m_sizeFlag, enabled);
        const qint64 before = written();
        m_window->setPosition(222, 111);
        m_window->resize(700, 500);
        QTest::qWait(WindowStateWatcher::kSaveDelayMs + 100);
        closeWindow();
        QCOMPARE(written(), before);
        QVERIFY(!storage().windowX());
    }
};

QTEST_MAIN(WindowStateWatcherTest)
#include "test_window_state_watcher.moc"
