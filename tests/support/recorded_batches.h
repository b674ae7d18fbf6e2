#pragma once

#include "services/mqtt_message_record.h"

#include <QSignalSpy>
#include <QString>

// The records of every batch a spy on a `messagesReceived`-like signal (one MqttMessageBatch argument) caught, in
// order; only those on `topic` when it is given.
[[nodiscard]] inline QList<MqttMessageRecordPtr> records(const QSignalSpy &spy, const QString &topic = {})
{
    QList<MqttMessageRecordPtr> found;
    for (const QList<QVariant> &call : spy)
        for (const MqttMessageRecordPtr &record : call.at(0).value<MqttMessageBatch>())
            if (topic.isEmpty() || record->topic == topic)
                found << record;
    return found;
}
