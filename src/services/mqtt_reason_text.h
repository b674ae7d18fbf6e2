#pragma once

#include "l10n/user_text.h"
#include "models/mqtt_protocol.h"

namespace mqtt {
class exception;
} // namespace mqtt

// What an MQTT 5.0 reason code of a CONNACK or a DISCONNECT means.
[[nodiscard]] UserText mqttReasonText(int code);
// What the return code of a CONNACK means under the connection's protocol version.
[[nodiscard]] UserText mqttConnackText(MqttProtocol protocol, int code);
// The text of an error the client library raised on a call (not on a connect).
[[nodiscard]] UserText mqttCallErrorText(const mqtt::exception &error);
