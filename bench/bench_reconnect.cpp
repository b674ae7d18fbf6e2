// Reconnect benchmark: how long MqttService::connect takes right after a disconnect, and the disconnect
// itself, on loopback, over 20 cycles (median and maximum).
//
//   bench_reconnect              starts a private Mosquitto (needs mosquitto on PATH)
//   bench_reconnect --port P     uses the broker on 127.0.0.1:P
//   bench_reconnect --pause MS   waits between the disconnect and the connect
#include "services/mqtt_service.h"
#include "utils/blocking_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kCycles = 20;

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A Mosquitto of its own for the run, stopped at the end.
class PrivateBroker
{
public:
    PrivateBroker()
        : m_port(freePort())
    {
        const QString conf = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile file(conf);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nlog_type error\n")
                       .arg(m_port).toUtf8());
        file.close();
        const std::string path = conf.toStdString();
        const char *args[] = {"mosquitto", "-c", path.c_str(), nullptr};
        if (posix_spawnp(&m_pid, "mosquitto", nullptr, nullptr, const_cast<char **>(args), environ) != 0)
            qFatal("cannot start mosquitto");
        for (int i = 0; i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(50))
                return;
            QThread::msleep(20);
        }
        qFatal("mosquitto did not start");
    }
    ~PrivateBroker()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    [[nodiscard]] int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    int m_port;
    pid_t m_pid = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype portAt = arguments.indexOf(QStringLiteral("--port"));
    std::unique_ptr<PrivateBroker> broker;
    int port = portAt >= 0 && portAt + 1 < arguments.size() ? arguments[portAt + 1].toInt() : 0;
    if (port == 0) {
        broker = std::make_unique<PrivateBroker>();
        port = broker->port();
    }

    ConnectionProfile profile;
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = port;
    profile.clientId = QStringLiteral("bench-reconnect");
    MqttService service;
    blockingWait(service.connect(profile, std::nullopt));
    const qsizetype pauseAt = arguments.indexOf(QStringLiteral("--pause"));
    const int pause = pauseAt >= 0 && pauseAt + 1 < arguments.size() ? arguments[pauseAt + 1].toInt() : 0;
    std::vector<double> connects;
    std::vector<double> disconnects;
    QElapsedTimer clock;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        clock.start();
        blockingWait(service.disconnect());
        disconnects.push_back(double(clock.nsecsElapsed()) / 1e6);
        QThread::msleep(pause);
        clock.start();
        blockingWait(service.connect(profile, std::nullopt));
        connects.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    blockingWait(service.disconnect());
    const auto report = [](const char *what, std::vector<double> &millis) {
        std::sort(millis.begin(), millis.end());
        std::printf("%s, %d cycles: median %.1f ms, max %.1f ms\n", what, kCycles,
                    (millis[kCycles / 2 - 1] + millis[kCycles / 2]) / 2, millis.back());
    };
    report("connect right after disconnect", connects);
    report("disconnect", disconnects);
    return 0;
}
