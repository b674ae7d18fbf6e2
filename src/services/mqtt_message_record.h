#pragma once

#include <QByteArray>
#include <QDateTime>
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
