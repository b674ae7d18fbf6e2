// One running program per session: the first start owns the bus name, a later one brings it to the front and
// ends without touching the boxes; an owner that does not answer leaves the box lock to refuse the start.
#include "app/single_instance.h"
#include "services/box/box.h"
#include "support/x11_display.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// A private connection to the session bus, so that one test process can play several programs.
QDBusConnection privateBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QUuid::createUuid().toString());
}

// A name no other test run uses.
QString uniqueName()
{
    return QStringLiteral("org.torvik.Test.I") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
    }

    void secondStartActivatesTheFirst()
    {
        const QString name = uniqueName();
        SingleInstance first(privateBus(), name);
        QCOMPARE(first.claim(std::chrono::seconds(3)), SingleInstance::Claim::owned);
        QSignalSpy activated(&first, &SingleInstance::activated);
        SingleInstance second(privateBus(), name);
        QCOMPARE(second.claim(std::chrono::seconds(3)), SingleInstance::Claim::activated);
        QCOMPARE(activated.count(), 1);
    }

    void ownerWithoutTheInterfaceIsUnanswered()
    {
        const QString name = uniqueName();
        QDBusConnection squatter = privateBus();
        QCOMPARE(squatter.interface()->registerService(name).value(),
                 QDBusConnectionInterface::ServiceRegistered);
        SingleInstance start(privateBus(), name);
        QCOMPARE(start.claim(std::chrono::seconds(3)), SingleInstance::Claim::unanswered);
    }

    void noBusMeansOwnWay()
    {
        SingleInstance start(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                           QStringLiteral("nowhere")),
                             uniqueName());
        QCOMPARE(start.claim(std::chrono::seconds(1)), SingleInstance::Claim::noBus);
    }

    // The real program twice on a real X display: the second start raises the first window, exits 0 and
    // leaves every box file as it was. (Focus is the window manager's to grant; without one, X refuses a focus
    // request stamped before the last focus change, so only the stacking is checked here.)
    void secondProgramRaisesTheFirstWindow()
    {
        X11Display display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
        QTemporaryDir home;
        const QString documents = home.filePath(QStringLiteral("Documents"));
        box::Box::open(documents, QStringLiteral("settings"))->put(QStringLiteral("themeMode"), QStringLiteral("dark"));

        QProcess first;
        first.setProcessEnvironment(display.environmentFor(home.path()));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(first.waitForStarted());
        const QString window = display.findWindow(QStringLiteral("TORVIK MQTT Client"));
        QVERIFY(!window.isEmpty());

        // Another program's window covers it.
        QProcess other;
        other.setProcessEnvironment(display.environmentFor(home.path()));
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("cover"), QStringLiteral("-geometry"),
                                                 QStringLiteral("1280x800+320+140"), QStringLiteral("another program")});
        const QString cover = display.findWindow(QStringLiteral("cover"));
        QVERIFY(!cover.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(display.isAbove(cover, window), 5000);

        auto boxBytes = [&] {
            QList<QByteArray> bytes;
            for (const char *file : {"profiles.box", "subscriptions.box", "settings.box"}) {
                QFile f(QDir(documents).filePath(QString::fromLatin1(file)));
                bytes.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
            }
            return bytes;
        };
        const QList<QByteArray> before = boxBytes();

        QProcess second;
        second.setProcessEnvironment(display.environmentFor(home.path()));
        second.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(display.isAbove(window, cover), 5000);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(boxBytes(), before);

        other.kill();
        other.waitForFinished();
        first.kill();
        first.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
