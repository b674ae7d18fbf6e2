#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

// One message, arrived or sent. Immutable once made; shared read-only by the store, the tree and the views.
struct MqttMessageRecord {
    QString topic;
    QByteArray payload;
    int qos = 0;
    bool retain = false;
    QDateTime time;
    bool outgoing = false;
};

using MqttMessageRecordPtr = std::shared_ptr<const MqttMessageRecord>;
// Records handed from the network to the GUI thread together, in arrival order.
using MqttMessageBatch = QList<MqttMessageRecordPtr>;

Q_DECLARE_METATYPE(MqttMessageRecordPtr)
Q_DECLARE_METATYPE(MqttMessageBatch)
