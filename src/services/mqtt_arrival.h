#pragma once

#include <MQTTAsync.h>
#include <QByteArray>
#include <string>

// A message as it came off the network, taken straight from the client library's receiving thread: the payload is
// copied once out of the library's message, which is freed before anything waits, so that a huge payload is held
// twice only for the moment of that copy.
struct MqttArrival {
    std::string topic;
    QByteArray payload;
    int qos = 0;
    bool retained = false;

    // Takes the library's topic and message and frees both, as its message-arrived callback must.
    [[nodiscard]] static MqttArrival take(char *topicName, int topicLength, MQTTAsync_message *message);
};
