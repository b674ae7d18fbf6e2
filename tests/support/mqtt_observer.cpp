#include "support/mqtt_observer.h"

#include <QUuid>

MqttObserver::MqttObserver(int port)
    : m_client("tcp://127.0.0.1:" + std::to_string(port),
               "observer-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString(), nullptr)
{
    m_client.set_message_callback([this](mqtt::const_message_ptr message) {
        std::lock_guard lock(m_mutex);
        m_received.append({QString::fromStdString(message->get_topic()),
                           QByteArray::fromStdString(message->get_payload_str()), message->get_qos(),
                           message->is_retained()});
    });
    mqtt::connect_options options;
    options.set_clean_session(true);
    m_client.connect(options)->wait();
}

MqttObserver::~MqttObserver()
{
    m_client.disconnect()->wait();
}

void MqttObserver::subscribe(const QString &filter, int qos)
{
    m_client.subscribe(filter.toStdString(), qos)->wait();
}

void MqttObserver::publish(const QString &topic, const QByteArray &payload, int qos, bool retain)
{
    m_client.publish(topic.toStdString(), payload.constData(), size_t(payload.size()), qos, retain)->wait();
}

QList<MqttObserver::Message> MqttObserver::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

QList<MqttObserver::Message> MqttObserver::receivedOn(const QString &topic) const
{
    QList<Message> found;
    for (const Message &message : received())
        if (message.topic == topic)
            found << message;
    return found;
}
