#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback TCP relay in front of a broker port that a test can cut (both sides see the connection
// drop, no DISCONNECT is sent), stall (nothing passes either way, nothing closes) and close to new
// connections, to cause a loss the way a network does.
class TcpProxy : public QObject
{
    Q_OBJECT

public:
    explicit TcpProxy(quint16 targetPort, QObject *parent = nullptr);

    [[nodiscard]] quint16 port() const { return m_port; }
    // How many connections it has accepted so far.
    [[nodiscard]] int accepted() const { return m_accepted; }
    // Aborts every relayed connection.
    void cut();
    // Stops or starts accepting new connections on the same port.
    void setAccepting(bool accepting);
    // Holds back every byte of the connections open now, in both directions, without closing them;
    // later connections pass.
    void stall();

private:
    void relay(QTcpSocket *client);

    quint16 m_targetPort;
    quint16 m_port = 0;
    int m_accepted = 0;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};
