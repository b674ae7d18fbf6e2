#include "services/mqtt_record_maker.h"

#include <utility>

namespace {
constexpr qsizetype kTakenOverBytes = qsizetype(1) << 20;
} // namespace

MqttMessageRecordPtr MqttRecordMaker::make(MqttArrival &arrival, qint64 arrivedMsecs)
{
    QByteArray payload = arrival.payload.size() >= kTakenOverBytes
        ? std::exchange(arrival.payload, QByteArray())
        : QByteArray(arrival.payload.constData(), arrival.payload.size());
    return std::make_shared<const MqttMessageRecord>(MqttMessageRecord{topicText(arrival.topic), std::move(payload),
                                                                       arrival.qos, arrival.retained,
                                                                       localTime(arrivedMsecs), false});
}

const QString &MqttRecordMaker::topicText(const std::string &topic)
{
    if (topic != m_lastTopic || m_lastTopicText.isNull()) {
        m_lastTopic = topic;
        m_lastTopicText = QString::fromStdString(topic);
    }
    return m_lastTopicText;
}

// The offset from UTC is looked up at most once a second: a full local-time conversion for every message
// costs more than the rest of the hand-over.
const QDateTime &MqttRecordMaker::localTime(qint64 msecs)
{
    if (msecs != m_lastMsecs) {
        if (msecs >= m_offsetValidUntil) {
            m_offset = QDateTime::fromMSecsSinceEpoch(msecs).offsetFromUtc();
            m_offsetValidUntil = msecs + 1000;
        }
        m_lastMsecs = msecs;
        m_lastTime = QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, m_offset);
    }
    return m_lastTime;
}
