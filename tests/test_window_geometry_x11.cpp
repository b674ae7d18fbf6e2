// Window geometry end to end on a real X display: the program placed at start, moved and resized by the
// window system, and put back in the same place at the next start; a start alone writes nothing.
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
    X11Display m_display;
    QTemporaryDir m_home;

    QString documents() const { return m_home.filePath(QStringLiteral("Documents")); }
    qint64 settingsBytes() const { return QFileInfo(documents() + QStringLiteral("/settings.box")).size(); }

    // Starts the program and returns its window once it is on screen.
    QString start(QProcess &app)
    {
        app.setProcessEnvironment(m_display.environmentFor(m_home.path()));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(TORVIK_APP_PATH), {});
        if (!app.waitForStarted())
            return {};
        return m_display.findWindow(QStringLiteral("TORVIK MQTT Client"));
    }

    static void stop(QProcess &app)
    {
        app.kill();
        app.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!m_display.name().isEmpty(), "Xvfb did not start");
        SecretStore secrets;
        StorageService storage(documents(), secrets);
        blockingWait(storage.init());
        blockingWait(storage.setSaveWindowPos(true));
        blockingWait(storage.setSaveWindowSize(true));
    }

    void restartRestoresSizeAndPosition()
    {
        // First start, nothing stored: 1280 × 800, centred on the 1920 × 1080 screen.
        QProcess first;
        const QString window = start(first);
        QVERIFY(!window.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_display.geometry(window), QRect(320, 140, 1280, 800), 5000);
        // The start-up placement is not a user's move: nothing is written for it.
        const qint64 afterStart = settingsBytes();
        QTest::qWait(1000);
        QCOMPARE(settingsBytes(), afterStart);

        m_display.xdotool({QStringLiteral("windowmove"), window, QStringLiteral("101"), QStringLiteral("77")});
        m_display.xdotool({QStringLiteral("windowsize"), window, QStringLiteral("900"), QStringLiteral("640")});
        QTRY_COMPARE_WITH_TIMEOUT(m_display.geometry(window), QRect(101, 77, 900, 640), 5000);
        // One save of the four values after the burst.
        QTRY_VERIFY_WITH_TIMEOUT(settingsBytes() > afterStart, 5000);
        stop(first);

        QProcess second;
        const QString again = start(second);
        QVERIFY(!again.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_display.geometry(again), QRect(101, 77, 900, 640), 5000);
        const qint64 afterRestart = settingsBytes();
        QTest::qWait(1000);
        QCOMPARE(settingsBytes(), afterRestart);
        stop(second);

        SecretStore secrets;
        StorageService storage(documents(), secrets);
        blockingWait(storage.init());
        QCOMPARE(storage.windowX(), std::optional<double>(101));
        QCOMPARE(storage.windowY(), std::optional<double>(77));
        QCOMPARE(storage.windowW(), std::optional<double>(900));
        QCOMPARE(storage.windowH(), std::optional<double>(640));
    }
};

QTEST_GUILESS_MAIN(WindowGeometryX11Test)
#include "test_window_geometry_x11.moc"
