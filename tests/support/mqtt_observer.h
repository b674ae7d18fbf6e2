#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <mqtt/async_client.h>
#include <mutex>

// A second, plain client on the test broker that watches the wire: what it receives, and what it publishes
// for the client under test to receive. Its calls wait for the broker's answer.
class MqttObserver
{
public:
    struct Message {
        QString topic;
        QByteArray payload;
        int qos;
        bool retain;
    };

    explicit MqttObserver(int port);
    ~MqttObserver();

    void subscribe(const QString &filter, int qos = 2);
    void publish(const QString &topic, const QByteArray &payload, int qos = 1, bool retain = false);
    // Safe to call while messages arrive.
    [[nodiscard]] QList<Message> received() const;
    [[nodiscard]] QList<Message> receivedOn(const QString &topic) const;

private:
    mqtt::async_client m_client;
    mutable std::mutex m_mutex;
    QList<Message> m_received;
};
