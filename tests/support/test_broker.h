#pragma once

#include "models/connection_profile.h"
#include "services/mqtt_conn_state.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUuid>
#include <optional>

// The test broker's ports (set by ./test.sh), names that no other test run uses, and a way to follow a
// task that runs on while the test does other things.
namespace test_broker {

inline int envPort(const char *name)
{
    const int port = qEnvironmentVariableIntValue(name);
    if (port <= 0)
        qFatal("%s is not set: run the tests through ./test.sh", name);
    return port;
}

inline int tcpPort() { return envPort("TORVIK_TEST_MQTT_TCP_PORT"); }

inline QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// The states a spy on MqttService::stateChanged recorded, in order.
inline QList<MqttConnState> states(const QSignalSpy &spy)
{
    QList<MqttConnState> found;
    for (const QList<QVariant> &call : spy)
        found << call.at(0).value<MqttConnState>();
    return found;
}

// The texts a spy on a one-string signal (the log stream) recorded, in order.
inline QStringList lines(const QSignalSpy &spy)
{
    QStringList found;
    for (const QList<QVariant> &call : spy)
        found << call.at(0).toString();
    return found;
}

// A plain TCP profile for 127.0.0.1:port.
inline ConnectionProfile profileFor(int port, MqttProtocol protocol = MqttProtocol::v311)
{
    ConnectionProfile profile;
    profile.id = uniqueName(QStringLiteral("id-"));
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = port;
    profile.clientId = uniqueName(QStringLiteral("test-"));
    profile.protocol = protocol;
    profile.autoReconnect = false;
    profile.reconnectDelaySeconds = 1;
    return profile;
}

// The same, named and subscribed to each of `filters` at QoS 1 (the standard port for a profile that is only
// stored or whose connection is not awaited).
inline ConnectionProfile profileWith(const QString &name, const QStringList &filters, int port = 1883)
{
    ConnectionProfile profile = profileFor(port);
    profile.name = name;
    QList<Subscription> list;
    for (const QString &filter : filters)
        list.append({filter, 1});
    profile.subscriptions = std::make_shared<const QList<Subscription>>(std::move(list));
    return profile;
}

// A port on 127.0.0.1 where nothing listens.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// How a followed task ended.
struct Ending {
    bool done = false;
    std::optional<QString> error;
};

// Runs `task` on and records its end in `ending`, which must outlive it.
inline QCoro::Task<> follow(QCoro::Task<> task, Ending &ending)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &failure) {
        ending.error = QString::fromUtf8(failure.what());
    }
    ending.done = true;
}

} // namespace test_broker
