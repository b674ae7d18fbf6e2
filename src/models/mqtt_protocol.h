#pragma once

#include <QObject>

// The MQTT protocol version a profile speaks; persisted by member name ("v311", "v50").
namespace MqttProtocolNs {
Q_NAMESPACE
enum class MqttProtocol { v311, v50 };
Q_ENUM_NS(MqttProtocol)
} // namespace MqttProtocolNs

using MqttProtocolNs::MqttProtocol;
