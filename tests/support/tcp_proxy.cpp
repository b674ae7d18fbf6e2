#include "support/tcp_proxy.h"

#include <QElapsedTimer>

TcpProxy::TcpProxy(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection())
            relay(client);
    });
    setAccepting(true);
}

void TcpProxy::cut()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
        if (socket)
            socket->abort();
    m_sockets.clear();
}

void TcpProxy::setAccepting(bool accepting)
{
    if (!accepting) {
        m_server.close();
        return;
    }
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        qFatal("proxy cannot listen: %s", qPrintable(m_server.errorString()));
    m_port = m_server.serverPort();
}

void TcpProxy::stall()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
        if (socket)
            socket->setProperty("stalled", true);
}

void TcpProxy::relay(QTcpSocket *client)
{
    ++m_accepted;
    QElapsedTimer now;
    now.start();
    m_acceptTimes << now.msecsSinceReference();
    if (m_dropping) {
        client->abort();
        client->deleteLater();
        return;
    }
    auto *upstream = new QTcpSocket(this);
    client->setParent(this);
    m_sockets << client << upstream;
    const auto forward = [](QTcpSocket *from, QTcpSocket *to) {
        if (!from->property("stalled").toBool() && to->state() == QAbstractSocket::ConnectedState)
            to->write(from->readAll());
    };
    connect(client, &QTcpSocket::readyRead, this, [=] { forward(client, upstream); });
    connect(upstream, &QTcpSocket::readyRead, this, [=] { forward(upstream, client); });
    connect(upstream, &QTcpSocket::connected, this, [=] { forward(client, upstream); });
    // Either side closing closes the other, as a network path does.
    connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
    connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(upstream, &QTcpSocket::disconnected, upstream, &QObject::deleteLater);
    upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
}
