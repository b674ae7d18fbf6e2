#pragma once

#include "models/connection_profile.h"

#include <QCoroTask>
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
