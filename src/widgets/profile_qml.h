#pragma once

#include "models/connection_profile.h"

#include <QtQml/qqmlregistration.h>

// The profile record for QML: `connectionProfile` and `subscription` values read by property, and the protocol
// versions as `Protocol.MqttProtocol.v50`.
namespace ProtocolQml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(MqttProtocolNs)
QML_NAMED_ELEMENT(Protocol)
} // namespace ProtocolQml

struct ConnectionProfileQml {
    Q_GADGET
    QML_FOREIGN(ConnectionProfile)
    QML_VALUE_TYPE(connectionProfile)
};

struct SubscriptionQml {
    Q_GADGET
    QML_FOREIGN(Subscription)
    QML_VALUE_TYPE(subscription)
};
