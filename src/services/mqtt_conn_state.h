#pragma once

#include <QObject>

// The state of the broker connection as the service reports it; only ever compared for identity.
namespace MqttConnStateNs {
Q_NAMESPACE
enum class MqttConnState { disconnected, connecting, connected, reconnecting, faulted };
Q_ENUM_NS(MqttConnState)
} // namespace MqttConnStateNs

using MqttConnStateNs::MqttConnState;
