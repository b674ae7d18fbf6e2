#pragma once

#include "services/mqtt_message_record.h"

#include <QDateTime>
#include <QString>
#include <mqtt/message.h>
#include <string>

// Turns an arrived message of the client library into a record, on the GUI thread: the payload is copied
// once into the record; the topic text of a message on the same topic as the one before and the time of
// messages of the same millisecond are shared instead of being made again.
class MqttRecordMaker
{
public:
    [[nodiscard]] MqttMessageRecordPtr make(const mqtt::message &message, qint64 arrivedMsecs);

private:
    [[nodiscard]] const QString &topicText(const std::string &topic);
    [[nodiscard]] const QDateTime &localTime(qint64 msecs);

    std::string m_lastTopic;
    QString m_lastTopicText;
    qint64 m_lastMsecs = -1;
    QDateTime m_lastTime;
    qint64 m_offsetValidUntil = 0;
    int m_offset = 0;
};
