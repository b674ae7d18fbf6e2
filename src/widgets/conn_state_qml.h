#pragma once

#include "services/mqtt_conn_state.h"

#include <QtQml/qqmlregistration.h>

// The connection states for QML, as `ConnState.MqttConnState.connected`, to compare with `App.connState.value`.
namespace ConnStateQml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(MqttConnStateNs)
QML_NAMED_ELEMENT(ConnState)
} // namespace ConnStateQml
