#include "services/mqtt_arrival.h"

#include <MQTTAsync.h>
#include <cstring>

MqttArrival MqttArrival::take(char *topicName, int topicLength, MQTTAsync_message *message)
{
    MqttArrival arrival;
    // A length of 0 means the topic is NUL-terminated (it may hold no NUL otherwise).
    arrival.topic.assign(topicName, topicLength > 0 ? std::size_t(topicLength) : std::strlen(topicName));
    if (message->payloadlen > 0)
        arrival.payload = QByteArray(static_cast<const char *>(message->payload), message->payloadlen);
    arrival.qos = message->qos;
    arrival.retained = message->retained != 0;
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topicName);
    return arrival;
}
