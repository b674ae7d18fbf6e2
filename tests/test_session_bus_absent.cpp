// The program started on an X display with no session bus named starts no bus of its own: no dbus-launch (nor the
// bus it would start) appears for that display, and the window still comes up.
#include "support/x11_display.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class SessionBusAbsentTest : public QObject
{
    Q_OBJECT

private:
    // The ids of the D-Bus launchers and daemons whose environment names `display`.
    static QStringList busProcessesFor(const QString &display)
    {
        QStringList found;
        const QByteArray displayEntry = "DISPLAY=" + display.toLocal8Bit();
        const QStringList ids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
        for (const QString &id : ids) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(id));
            QFile environ(QStringLiteral("/proc/%1/environ").arg(id));
            if (!comm.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
                continue;
            const QByteArray name = comm.readAll().trimmed();
            if (name != "dbus-launch" && name != "dbus-daemon")
                continue;
            if (environ.readAll().split('\0').contains(displayEntry))
                found.append(id + QLatin1Char(' ') + QString::fromLatin1(name));
        }
        return found;
    }

private slots:
    void startsNoBusOfItsOwn()
    {
        X11Display display;
        QVERIFY2(!display.name().isEmpty(), "the X server did not start");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QProcessEnvironment env = display.environmentFor(home.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // A runtime folder without the user's bus socket in it.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(TORVIK_APP_PATH), {});
        QVERIFY(app.waitForStarted());
        QVERIFY(!display.findWindow(QStringLiteral("TORVIK MQTT Client")).isEmpty());
        QCOMPARE(busProcessesFor(display.name()), QStringList());
        app.kill();
        app.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(SessionBusAbsentTest)
#include "test_session_bus_absent.moc"
