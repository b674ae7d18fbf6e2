#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Mosquitto of one test's own, on ports of its own, that the test can stop
// and start again on the same ports (a broker restart, a listener per
// certificate, a size limit the shared broker does not have).
class PrivateBroker
{
public:
    PrivateBroker();
    ~PrivateBroker();

    // Adds a listener on a free 127.0.0.1 port with the given settings lines (for
    // example "protocol websockets", "certfile ..."), and returns the port. Takes
    // effect at the next start().
    int addListener(const QStringList &settings = {});
    // A line for the whole broker ("message_size_limit 0").
    void addGlobal(const QString &line) { m_global << line; }
    [[nodiscard]] QString dir() const { return m_dir.path(); }

    // Starts it and waits until every listener takes connections.
    void start();
    // Stops it and waits until it is gone.
    void stop();
    void restart()
    {
        stop();
        start();
    }

private:
    QTemporaryDir m_dir;
    QStringList m_global;
    QList<int> m_ports;
    QStringList m_listeners;
    QProcess m_process;
};
