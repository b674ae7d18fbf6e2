#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback TCP relay in front of a broker port that a test can cut (both sides see the connection
// drop, no DISCONNECT is sent), stall (nothing passes either way, nothing closes), close to new
// connections or drop each new one at once, to cause a loss the way a network does.
class TcpProxy : public QObject
{
    Q_OBJECT

public:
    explicit TcpProxy(quint16 targetPort, QObject *parent = nullptr);

    [[nodiscard]] quint16 port() const { return m_port; }
    // How many connections it has accepted so far.
    [[nodiscard]] int accepted() const { return m_accepted; }
    // When each connection was accepted, in ms of QElapsedTimer's monotonic clock (msecsSinceReference).
    [[nodiscard]] const QList<qint64> &acceptTimes() const { return m_acceptTimes; }
    // Aborts every relayed connection.
    void cut();
    // Stops or starts accepting new connections on the same port.
    void setAccepting(bool accepting);
    // Takes new connections and aborts each at once, as a broker that is not yet listening behind a
    // forwarder would; connections already relayed go on.
    void setDropping(bool dropping) { m_dropping = dropping; }
    // Holds back every byte of the connections open now, in both directions, without closing them;
    // later connections pass.
    void stall();

private:
    void relay(QTcpSocket *client);

    quint16 m_targetPort;
    quint16 m_port = 0;
    int m_accepted = 0;
    QList<qint64> m_acceptTimes;
    bool m_dropping = false;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};
