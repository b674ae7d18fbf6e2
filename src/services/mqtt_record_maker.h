#pragma once

#include "services/mqtt_arrival.h"
#include "services/mqtt_message_record.h"

#include <QDateTime>
#include <QString>
#include <string>

// Turns an arrival into a record, on the GUI thread. A payload of 1 MiB or more is taken over as it is, so that a
// huge one is never copied again; a smaller one is copied, so that the arrival goes back to the receiving thread to be
// freed there (see MqttInbox). The topic text of a message on the same topic as the one before and the time of
// messages of the same millisecond are shared instead of being made again.
class MqttRecordMaker
{
public:
    [[nodiscard]] MqttMessageRecordPtr make(MqttArrival &arrival, qint64 arrivedMsecs);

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
