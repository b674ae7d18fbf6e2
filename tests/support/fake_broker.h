#pragma once

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>

// A minimal MQTT 3.1.1 and 5.0 broker on a thread of its own, for tests that need the broker side under
// control: it accepts one connection after another, accepts every CONNECT, answers SUBSCRIBE (granting it,
// or refusing it on later connections when asked to) and PINGREQ, and right after the first SUBACK writes
// `burst`, as fast as the socket takes it, so that a slow reader gets TCP backpressure.
class FakeBroker
{
public:
    explicit FakeBroker(QByteArray burst = {}, bool refuseLaterSubscriptions = false);
    ~FakeBroker();

    [[nodiscard]] int port() const { return m_port; }
    // Closes the current connection without a word, as a network loss does.
    void dropConnection();
    // Sends an MQTT 5.0 DISCONNECT with the reason code and, when not empty, a reason string, then closes
    // the current connection.
    void sendDisconnect(int reasonCode, const QByteArray &reasonString = {});

    // One QoS 0 PUBLISH packet.
    [[nodiscard]] static QByteArray publishPacket(const QByteArray &topic, const QByteArray &payload);

private:
    void serve();
    bool serveConnection(int fd, int index);
    void write(int fd, const QByteArray &packet);

    int m_listener = -1;
    int m_port = 0;
    QByteArray m_burst;
    bool m_refuseLater;
    std::mutex m_mutex;
    int m_connection = -1;
    // The current connection speaks MQTT 5.0.
    std::atomic<bool> m_v5 = false;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};
