#include "support/private_broker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        qFatal("no free port: %s", qPrintable(probe.errorString()));
    return probe.serverPort();
}

bool takesConnections(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

} // namespace

PrivateBroker::PrivateBroker()
{
    // Run as root, Mosquitto would switch to a user that cannot read this test's
    // files.
    m_global << QStringLiteral("user ") + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name)
             << QStringLiteral("allow_anonymous true") << QStringLiteral("persistence false")
             << QStringLiteral("log_dest stderr") << QStringLiteral("log_type error");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that aborts leaves no broker behind.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

PrivateBroker::~PrivateBroker()
{
    stop();
}

int PrivateBroker::addListener(const QStringList &settings)
{
    const int port = freePort();
    m_ports << port;
    m_listeners << (QStringList{QStringLiteral("listener %1 127.0.0.1").arg(port)} + settings).join('\n');
    return port;
}

void PrivateBroker::start()
{
    if (m_ports.isEmpty())
        addListener();
    const QString path = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    config.write((m_global.join('\n') + "\n\n" + m_listeners.join("\n\n") + '\n').toUtf8());
    config.close();
    m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), path});
    if (!m_process.waitForStarted(5000))
        qFatal("mosquitto did not start: %s", qPrintable(m_process.errorString()));
    QElapsedTimer clock;
    clock.start();
    for (int port : std::as_const(m_ports)) {
        while (!takesConnections(port)) {
            if (m_process.state() != QProcess::Running || clock.elapsed() > 10000)
                qFatal("mosquitto does not listen on %d", port);
            QThread::msleep(20);
        }
    }
}

void PrivateBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
