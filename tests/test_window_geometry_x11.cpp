// Window geometry end to end on a real X display, bare and framed by a window manager: the first window's
// outer frame is 1280 × 800 and centred, a start alone writes nothing, and after a move and a resize the next
// start puts the frame back in the same place at the same size; a resize right after the window appears is
// stored too.
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "support/x11_display.h"
#include "utils/blocking_wait.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class WindowGeometryX11Test : public QObject
{
    Q_OBJECT

private:
    static qint64 settingsBytes(const QString &documents)
    {
        return QFileInfo(documents + QStringLiteral("/settings.box")).size();
    }

    // Starts the program and returns its window once it is on screen.
    static QString start(QProcess &app, const X11Display &display, const QString &home)
    {
        app.setProcessEnvironment(display.environmentFor(home));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(TORVIK_APP_PATH), {});
        if (!app.waitForStarted())
            return {};
        return display.findWindow(QStringLiteral("TORVIK MQTT Client"));
    }

    // The documents folder under `home`, with the window flags stored.
    static QString storeFlags(const QTemporaryDir &home, bool savePosition, bool saveSize)
    {
        const QString documents = home.filePath(QStringLiteral("Documents"));
        SecretStore secrets;
        StorageService storage(documents, secrets);
        blockingWait(storage.init());
        blockingWait(storage.setSaveWindowPos(savePosition));
        blockingWait(storage.setSaveWindowSize(saveSize));
        return documents;
    }

    static void stop(QProcess &app)
    {
        app.kill();
        app.waitForFinished();
    }

private slots:
    void restartRestoresSizeAndPosition_data()
    {
        QTest::addColumn<QString>("windowManager");
        QTest::newRow("bare X server") << QString();
        QTest::newRow("framed by a window manager") << QStringLiteral("openbox");
    }

    void restartRestoresSizeAndPosition()
    {
        QFETCH(QString, windowManager);
        X11Display display(windowManager);
        QVERIFY2(!display.name().isEmpty(), "the X server or its window manager did not start");
        QTemporaryDir home;
        const QString documents = storeFlags(home, true, true);

        // First start, nothing stored: the outer frame is 1280 × 800, centred on the 1920 × 1080 screen.
        QProcess first;
        const QString window = start(first, display, home.path());
        QVERIFY(!window.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(display.frameGeometry(window), QRect(320, 140, 1280, 800), 5000);
        // The start-up placement is not a user's move: nothing is written for it.
        const qint64 afterStart = settingsBytes(documents);
        QTest::qWait(1000);
        QCOMPARE(settingsBytes(documents), afterStart);

        display.xdotool({QStringLiteral("windowmove"), window, QStringLiteral("101"), QStringLiteral("77")});
        display.xdotool({QStringLiteral("windowsize"), window, QStringLiteral("900"), QStringLiteral("640")});
        QTRY_COMPARE_WITH_TIMEOUT(display.geometry(window).size(), QSize(900, 640), 5000);
        // One save after the burst; the frame is where the user left it.
        QTRY_VERIFY_WITH_TIMEOUT(settingsBytes(documents) > afterStart, 5000);
        const QRect moved = display.frameGeometry(window);
        QVERIFY(moved.topLeft() != QPoint(320, 140));
        stop(first);

        QProcess second;
        const QString again = start(second, display, home.path());
        QVERIFY(!again.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(display.frameGeometry(again), moved, 5000);
        QCOMPARE(display.geometry(again).size(), QSize(900, 640));
        const qint64 afterRestart = settingsBytes(documents);
        QTest::qWait(1000);
        QCOMPARE(settingsBytes(documents), afterRestart);
        stop(second);

        SecretStore secrets;
        StorageService storage(documents, secrets);
        blockingWait(storage.init());
        QCOMPARE(storage.windowX(), std::optional<double>(moved.x()));
        QCOMPARE(storage.windowY(), std::optional<double>(moved.y()));
        QCOMPARE(storage.windowW(), std::optional<double>(moved.width()));
        QCOMPARE(storage.windowH(), std::optional<double>(moved.height()));
    }

    void resizeRightAfterShowIsStored_data() { restartRestoresSizeAndPosition_data(); }

    // With only the size remembered, a move and a resize sent as soon as the window is on screen, while
    // start-up may still be fitting the frame: the size the user left is stored.
    void resizeRightAfterShowIsStored()
    {
        QFETCH(QString, windowManager);
        X11Display display(windowManager);
        QVERIFY2(!display.name().isEmpty(), "the X server or its window manager did not start");
        QTemporaryDir home;
        const QString documents = storeFlags(home, false, true);
        const qint64 before = settingsBytes(documents);

        QProcess app;
        const QString window = start(app, display, home.path());
        QVERIFY(!window.isEmpty());
        display.xdotool({QStringLiteral("windowmove"), window, QStringLiteral("101"), QStringLiteral("77")});
        display.xdotool({QStringLiteral("windowsize"), window, QStringLiteral("900"), QStringLiteral("640")});
        QTRY_COMPARE_WITH_TIMEOUT(display.geometry(window).size(), QSize(900, 640), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(settingsBytes(documents) > before, 5000);
        const QRect frame = display.frameGeometry(window);
        // Any save still to come lands before the program is stopped.
        QTest::qWait(1000);
        stop(app);

        SecretStore secrets;
        StorageService storage(documents, secrets);
        blockingWait(storage.init());
        QCOMPARE(storage.windowW(), std::optional<double>(frame.width()));
        QCOMPARE(storage.windowH(), std::optional<double>(frame.height()));
    }
};

QTEST_GUILESS_MAIN(WindowGeometryX11Test)
#include "test_window_geometry_x11.moc"
