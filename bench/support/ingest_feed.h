#pragma once

// What the ingest benchmark feeds its subscribers with: MQTT 3.1.1 packets encoded by hand, the workloads as
// pre-encoded PUBLISH packets, and the two sources that deliver them (a private Mosquitto fed by a raw publisher,
// and a fake broker that writes the packets as fast as the socket takes them).
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace ingest_feed {

inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double rusageSeconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- MQTT 3.1.1 packets, encoded by hand ----

inline void putLength(std::string &out, size_t length)
{
    do {
        unsigned char digit = length % 128;
        length /= 128;
        if (length > 0)
            digit |= 0x80;
        out.push_back(char(digit));
    } while (length > 0);
}

inline void putString(std::string &out, const std::string &text)
{
    out.push_back(char(text.size() >> 8));
    out.push_back(char(text.size() & 0xFF));
    out += text;
}

inline void putPublish(std::string &out, const std::string &topic, const std::string &payload)
{
    out.push_back(char(0x30));
    putLength(out, 2 + topic.size() + payload.size());
    putString(out, topic);
    out += payload;
}

inline std::string connectPacket(const std::string &clientId)
{
    std::string body;
    putString(body, "MQTT");
    body.push_back(4);    // protocol level
    body.push_back(0x02); // clean session
    body.push_back(0);
    body.push_back(60);   // keep-alive
    putString(body, clientId);
    std::string packet(1, char(0x10));
    putLength(packet, body.size());
    return packet + body;
}

// Reads one whole packet; false when the connection ended.
inline bool readPacket(int fd, unsigned char &type, std::string &body)
{
    unsigned char header = 0;
    if (::recv(fd, &header, 1, MSG_WAITALL) != 1)
        return false;
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        unsigned char digit = 0;
        if (::recv(fd, &digit, 1, MSG_WAITALL) != 1)
            return false;
        length |= size_t(digit & 0x7F) << shift;
        if (!(digit & 0x80))
            break;
    }
    body.resize(length);
    if (length > 0 && ::recv(fd, body.data(), length, MSG_WAITALL) != ssize_t(length))
        return false;
    type = header >> 4;
    return true;
}

inline bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::send(fd, data, std::min<size_t>(size, 4 << 20), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

inline int connectTcp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline int listenTcp(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(fd, 8);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

// Answers a subscriber's CONNECT, SUBSCRIBE and PINGREQ as a broker would; true when the packet was a SUBSCRIBE.
inline bool answerAsBroker(int fd, unsigned char type, const std::string &body)
{
    if (type == 1) {
        const char connack[] = {0x20, 2, 0, 0};
        writeAll(fd, connack, sizeof connack);
    } else if (type == 8) {
        const char suback[] = {char(0x90), 3, body[0], body[1], 0};
        writeAll(fd, suback, sizeof suback);
        return true;
    } else if (type == 12) {
        const char pingresp[] = {char(0xD0), 0};
        writeAll(fd, pingresp, sizeof pingresp);
    }
    return false;
}

// ---- workloads ----

struct Workload {
    std::string name;
    int count;
    std::string packets; // the PUBLISH packets, back to back
    size_t payloadBytes;
};

inline Workload jsonWorkload(int topics, int count)
{
    Workload workload{"64-byte JSON over " + std::to_string(topics) + " topic(s)", count, {}, 0};
    for (int i = 0; i < count; ++i) {
        char payload[65];
        std::snprintf(payload, sizeof payload, "{\"seq\":%08d,\"temp\":%6.2f,\"unit\":\"C\",\"ok\":true,\"pad\":\"xxxxxxx\"}",
                      i, 20.0 + (i % 1000) / 100.0);
        putPublish(workload.packets, "bench/t/" + std::to_string(i % topics), std::string(payload, 64));
        workload.payloadBytes += 64;
    }
    return workload;
}

inline Workload largeWorkload(int count)
{
    Workload workload{std::to_string(count) + " x 1 MiB", count, {}, 0};
    const std::string payload(1 << 20, 'x');
    for (int i = 0; i < count; ++i) {
        putPublish(workload.packets, "bench/big/" + std::to_string(i % 10), payload);
        workload.payloadBytes += payload.size();
    }
    return workload;
}

// ---- sources ----

// Something that delivers the workload to a subscriber connected to `port`.
class Source
{
public:
    virtual ~Source() = default;
    [[nodiscard]] virtual std::string name() const = 0;
    [[nodiscard]] virtual int port() const = 0;
    // Called once the subscriber's subscription is in force (for a real broker) or before it connects (fake).
    virtual void start(const Workload &workload) = 0;
    // Waits for the feeding to end; the CPU seconds it used in this process.
    virtual double finish() = 0;
    // True when the subscriber must prove its subscription with a marker message before start().
    [[nodiscard]] virtual bool needsMarker() const = 0;
};

// A private Mosquitto, fed by a raw publisher thread that writes the pre-encoded packets in large writes.
class MosquittoSource : public Source
{
public:
    MosquittoSource()
    {
        int probe = 0;
        ::close(listenTcp(probe));
        m_port = probe;
        const QString conf = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        FILE *file = std::fopen(conf.toLocal8Bit().constData(), "w");
        std::fprintf(file, "listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n"
                           "max_queued_messages 0\nmax_queued_bytes 0\nmax_inflight_messages 0\nlog_type error\n",
                     m_port);
        std::fclose(file);
        const std::string path = conf.toStdString();
        const char *args[] = {"mosquitto", "-c", path.c_str(), nullptr};
        if (posix_spawnp(&m_pid, "mosquitto", nullptr, nullptr, const_cast<char **>(args), environ) != 0)
            qFatal("cannot start mosquitto");
        for (int i = 0; i < 200; ++i) {
            const int fd = connectTcp(m_port);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        qFatal("mosquitto did not start");
    }
    ~MosquittoSource() override
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::string name() const override { return "Mosquitto on loopback"; }
    int port() const override { return m_port; }
    bool needsMarker() const override { return true; }
    void start(const Workload &workload) override
    {
        m_thread = std::thread([this, &workload] {
            const int fd = connectTcp(m_port);
            const std::string hello = connectPacket("bench-feeder");
            writeAll(fd, hello.data(), hello.size());
            unsigned char type = 0;
            std::string body;
            readPacket(fd, type, body);
            writeAll(fd, workload.packets.data(), workload.packets.size());
            const char goodbye[] = {char(0xE0), 0};
            writeAll(fd, goodbye, 2);
            ::shutdown(fd, SHUT_WR);
            while (readPacket(fd, type, body)) {
            }
            ::close(fd);
            m_cpu = cpuSeconds(RUSAGE_THREAD);
        });
    }
    double finish() override
    {
        m_thread.join();
        return m_cpu;
    }
    // A marker publish for subscription proofs.
    void publishMarker()
    {
        const int fd = connectTcp(m_port);
        std::string packets = connectPacket("bench-marker");
        putPublish(packets, "ready", "1");
        packets += std::string{char(0xE0), 0};
        writeAll(fd, packets.data(), packets.size());
        unsigned char type = 0;
        std::string body;
        while (readPacket(fd, type, body)) {
        }
        ::close(fd);
    }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    pid_t m_pid = 0;
    std::thread m_thread;
    double m_cpu = 0;
};

// A fake broker thread: answers CONNECT and SUBSCRIBE, then writes the workload as fast as the socket takes it.
class FakeBrokerSource : public Source
{
public:
    FakeBrokerSource() { m_listener = listenTcp(m_port); }
    ~FakeBrokerSource() override { ::close(m_listener); }
    std::string name() const override { return "fake broker"; }
    int port() const override { return m_port; }
    bool needsMarker() const override { return false; }
    void start(const Workload &workload) override
    {
        m_thread = std::thread([this, &workload] {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            const int size = 4 << 20;
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            unsigned char type = 0;
            std::string body;
            while (readPacket(fd, type, body)) {
                if (answerAsBroker(fd, type, body))
                    writeAll(fd, workload.packets.data(), workload.packets.size());
                else if (type == 14)
                    break;
            }
            ::close(fd);
            m_cpu = cpuSeconds(RUSAGE_THREAD);
        });
    }
    double finish() override
    {
        m_thread.join();
        return m_cpu;
    }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    double m_cpu = 0;
};

} // namespace ingest_feed
