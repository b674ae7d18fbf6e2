// Ingest benchmark: how fast QoS 0 messages get through the application path (MqttService, the hand-over to the
// GUI thread, the message store flush and a topic tree row model), beside a bare Paho subscriber and mosquitto_sub on
// the same workload, from two sources: a private Mosquitto fed by a fast
// raw publisher, and a fake broker that writes pre-encoded PUBLISH packets as fast as the socket takes them.
//
//   bench_ingest                      the whole comparison (needs mosquitto and mosquitto_sub on PATH)
//   bench_ingest --fake-broker-only   the comparison against the fake broker alone
//   bench_ingest --rounds N           runs of each subscriber per workload (5 when not given)
//   bench_ingest --host H --port P --client-id ID --count N
//                                     subscribes to # through MqttService on any broker, exits after N
//                                     messages; last line "count=N rate=R"
#include "providers/messages_notifier.h"
#include "services/mqtt_service.h"
#include "utils/blocking_wait.h"
#include "widgets/topic_tree_model.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mqtt/async_client.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double rusageSeconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- MQTT 3.1.1 packets, encoded by hand ----

void putLength(std::string &out, size_t length)
{
    do {
        unsigned char digit = length % 128;
        length /= 128;
        if (length > 0)
            digit |= 0x80;
        out.push_back(char(digit));
    } while (length > 0);
}

void putString(std::string &out, const std::string &text)
{
    out.push_back(char(text.size() >> 8));
    out.push_back(char(text.size() & 0xFF));
    out += text;
}

void putPublish(std::string &out, const std::string &topic, const std::string &payload)
{
    out.push_back(char(0x30));
    putLength(out, 2 + topic.size() + payload.size());
    putString(out, topic);
    out += payload;
}

std::string connectPacket(const std::string &clientId)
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
bool readPacket(int fd, unsigned char &type, std::string &body)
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

bool writeAll(int fd, const char *data, size_t size)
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

int connectTcp(int port)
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

int listenTcp(int &port)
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

// ---- workloads ----

struct Workload {
    std::string name;
    int count;
    std::string packets; // the PUBLISH packets, back to back
    size_t payloadBytes;
};

Workload jsonWorkload(int topics, int count)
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

Workload largeWorkload(int count)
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
                if (type == 1) {
                    const char connack[] = {0x20, 2, 0, 0};
                    writeAll(fd, connack, sizeof connack);
                } else if (type == 8) {
                    const char suback[] = {char(0x90), 3, body[0], body[1], 0};
                    writeAll(fd, suback, sizeof suback);
                    writeAll(fd, workload.packets.data(), workload.packets.size());
                } else if (type == 12) {
                    const char pingresp[] = {char(0xD0), 0};
                    writeAll(fd, pingresp, sizeof pingresp);
                } else if (type == 14) {
                    break;
                }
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

// ---- subscribers ----

struct Result {
    double rate = 0;       // messages per second, first to last message
    double cpuPerMessage = 0; // seconds
    double guiCpuPerMessage = 0; // seconds the GUI thread spent; 0 when the subscriber has none
    int received = 0;
    double peakMiB = 0;    // the process's peak resident memory during the run; 0 when not measured
};

// The peak resident set size (VmHWM) is reset before a run and read after it.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// What the application puts behind the session: the message store and a tree view's row model.
struct ApplicationPath {
    MqttService service;
    MessagesNotifier store{&service};
    TopicTreeModel tree;
    ApplicationPath() { tree.setMessages(&store); }
    // Applies what is still pending, as the next flush would.
    void settle() { store.flush(); }
};

// Counts workload messages (topics under "bench/") and the times of the first and the last.
struct Tally {
    int count = 0;
    Clock::time_point first, last;

    void add(int n)
    {
        const auto now = Clock::now();
        if (count == 0)
            first = now;
        count += n;
        last = now;
    }
    [[nodiscard]] double rate() const
    {
        const double seconds = std::chrono::duration<double>(last - first).count();
        return seconds > 0 ? count / seconds : 0;
    }
};

void waitForMarker(Source &source, const std::function<bool()> &seen, const std::function<void()> &pump)
{
    auto &mosquitto = static_cast<MosquittoSource &>(source);
    for (int i = 0; i < 200 && !seen(); ++i) {
        mosquitto.publishMarker();
        const auto until = Clock::now() + std::chrono::milliseconds(50);
        while (!seen() && Clock::now() < until)
            pump();
    }
}

Result runService(Source &source, const Workload &workload)
{
    resetPeakMemory();
    ApplicationPath app;
    MqttService &service = app.service;
    ConnectionProfile profile;
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = source.port();
    profile.clientId = QStringLiteral("bench-service");
    profile.autoReconnect = false;
    Tally tally;
    bool marker = false;
    QObject::connect(&service, &MqttService::messagesReceived, &service, [&](const MqttMessageBatch &batch) {
        int n = 0;
        for (const MqttMessageRecordPtr &record : batch) {
            if (record->topic.startsWith(QLatin1String("bench/")))
                ++n;
            else
                marker = true;
        }
        if (n)
            tally.add(n);
    }, Qt::QueuedConnection);
    const auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };
    if (!source.needsMarker())
        source.start(workload);
    blockingWait(service.connect(profile, std::nullopt));
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double guiCpuBefore = cpuSeconds(RUSAGE_THREAD);
    service.subscribe(QStringLiteral("#"), 0);
    if (source.needsMarker()) {
        waitForMarker(source, [&] { return marker; }, pump);
        source.start(workload);
    }
    // The GUI thread sleeps between hand-overs, as in the program's own event loop (processEvents with a time
    // limit never waits, and its spinning would take the receiving thread's core).
    QEventLoop waiting;
    QTimer::singleShot(std::chrono::seconds(120), &waiting, &QEventLoop::quit);
    QTimer checking;
    QObject::connect(&checking, &QTimer::timeout, &waiting, [&] {
        if (tally.count >= workload.count)
            waiting.quit();
    });
    checking.start(5);
    if (tally.count < workload.count)
        waiting.exec();
    app.settle();
    const double guiCpu = cpuSeconds(RUSAGE_THREAD) - guiCpuBefore;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double peak = peakMemoryMiB();
    blockingWait(service.disconnect());
    const double feederCpu = source.finish();
    const int received = std::max(tally.count, 1);
    return {tally.rate(), (cpu - feederCpu) / received, guiCpu / received, tally.count, peak};
}

Result runBarePaho(Source &source, const Workload &workload)
{
    mqtt::async_client client("tcp://127.0.0.1:" + std::to_string(source.port()), "bench-paho", nullptr);
    std::mutex mutex;
    std::condition_variable changed;
    Tally tally;
    bool marker = false;
    // Only what a subscriber must do at least: keep a copy of topic and payload. The waiting thread is
    // woken once, when the count is reached (a wake-up per message would halve this baseline).
    std::vector<std::pair<std::string, std::string>> kept;
    kept.reserve(size_t(workload.count));
    client.set_message_callback([&](mqtt::const_message_ptr message) {
        std::string topic = message->get_topic();
        std::string payload = message->get_payload_str();
        std::lock_guard lock(mutex);
        if (topic.rfind("bench/", 0) != 0) {
            marker = true;
            return;
        }
        kept.emplace_back(std::move(topic), std::move(payload));
        tally.add(1);
        if (tally.count >= workload.count)
            changed.notify_all();
    });
    if (!source.needsMarker())
        source.start(workload);
    mqtt::connect_options options;
    options.set_clean_session(true);
    client.connect(options)->wait();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    client.subscribe("#", 0)->wait();
    if (source.needsMarker()) {
        waitForMarker(source, [&] { std::lock_guard lock(mutex); return marker; },
                      [&] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        source.start(workload);
    }
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(120), [&] { return tally.count >= workload.count; });
    }
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    client.disconnect()->wait();
    const double feederCpu = source.finish();
    return {tally.rate(), (cpu - feederCpu) / std::max(tally.count, 1), 0, tally.count};
}

Result runMosquittoSub(Source &source, const Workload &workload)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string port = std::to_string(source.port());
    const char *args[] = {"mosquitto_sub", "-h", "127.0.0.1", "-p", port.c_str(), "-t", "#", "-q", "0",
                          "-F", "%t", "-i", "bench-mosquitto-sub", nullptr};
    if (!source.needsMarker())
        source.start(workload);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "mosquitto_sub", &actions, nullptr, const_cast<char **>(args), environ) != 0)
        qFatal("cannot start mosquitto_sub");
    ::close(pipeFds[1]);
    FILE *out = ::fdopen(pipeFds[0], "r");
    Tally tally;
    char line[512];
    if (source.needsMarker()) {
        // A marker from a helper thread until the subscriber prints one.
        std::atomic<bool> seen = false;
        std::thread marking([&] {
            for (int i = 0; i < 200 && !seen; ++i) {
                static_cast<MosquittoSource &>(source).publishMarker();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        while (std::fgets(line, sizeof line, out) && std::strncmp(line, "ready", 5) != 0) {
        }
        seen = true;
        marking.join();
        source.start(workload);
    }
    while (tally.count < workload.count && std::fgets(line, sizeof line, out))
        if (std::strncmp(line, "bench/", 6) == 0)
            tally.add(1);
    ::kill(pid, SIGTERM);
    rusage usage{};
    ::wait4(pid, nullptr, 0, &usage);
    std::fclose(out);
    source.finish();
    return {tally.rate(), rusageSeconds(usage) / std::max(tally.count, 1), 0, tally.count};
}

void report(const char *who, const Result &result, const Workload &workload, double reference)
{
    std::printf("    %-22s %10.0f msg/s  %8.2f us CPU/msg%s  %s%s%s\n", who, result.rate, result.cpuPerMessage * 1e6,
                result.guiCpuPerMessage > 0
                    ? QString::asprintf(" (GUI thread %.2f)", result.guiCpuPerMessage * 1e6).toUtf8().constData()
                    : "",
                reference > 0 ? QString::asprintf("ratio %.2f", result.rate / reference).toUtf8().constData() : "",
                result.peakMiB > 0 ? QString::asprintf("  peak %.0f MiB", result.peakMiB).toUtf8().constData() : "",
                result.received < workload.count ? "  LOST MESSAGES" : "");
    std::fflush(stdout);
}

// The run of median rate among `runs`.
Result median(std::vector<Result> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Result &a, const Result &b) { return a.rate < b.rate; });
    return runs[runs.size() / 2];
}

// One run of a few seconds swings by a third on a shared 2-core machine: the bare subscriber and the application
// path take turns `rounds` times on each workload and are compared by their median runs.
int compareAll(bool fakeOnly, int rounds)
{
    std::vector<Workload> workloads;
    workloads.push_back(jsonWorkload(1, 200000));
    workloads.push_back(jsonWorkload(1000, 200000));
    workloads.push_back(jsonWorkload(20000, 200000));
    workloads.push_back(largeWorkload(200));
    for (int kind = fakeOnly ? 1 : 0; kind < 2; ++kind) {
        std::unique_ptr<Source> source;
        if (kind == 0)
            source = std::make_unique<MosquittoSource>();
        else
            source = std::make_unique<FakeBrokerSource>();
        std::printf("== source: %s\n", source->name().c_str());
        for (const Workload &workload : workloads) {
            std::printf("  %s, %d messages, median of %d runs\n", workload.name.c_str(), workload.count, rounds);
            const Result sub = runMosquittoSub(*source, workload);
            std::vector<Result> pahoRuns;
            std::vector<Result> serviceRuns;
            std::string ratios;
            for (int round = 0; round < rounds; ++round) {
                pahoRuns.push_back(runBarePaho(*source, workload));
                serviceRuns.push_back(runService(*source, workload));
                const double paho = pahoRuns.back().rate;
                ratios += QString::asprintf(" %.2f", paho > 0 ? serviceRuns.back().rate / paho : 0.0).toStdString();
            }
            const Result paho = median(pahoRuns);
            const Result service = median(serviceRuns);
            report("mosquitto_sub", sub, workload, 0);
            report("bare Paho subscriber", paho, workload, sub.rate);
            report("application path", service, workload, sub.rate);
            std::printf("    application path / bare Paho: %.2f (each round:%s)\n",
                        paho.rate > 0 ? service.rate / paho.rate : 0.0, ratios.c_str());
        }
    }
    return 0;
}

int subscribeOnly(const QStringList &arguments)
{
    const auto option = [&](const QString &name, const QString &fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
    };
    ConnectionProfile profile;
    profile.host = option(QStringLiteral("--host"), QStringLiteral("127.0.0.1"));
    profile.port = option(QStringLiteral("--port"), QStringLiteral("1883")).toInt();
    profile.clientId = option(QStringLiteral("--client-id"), QStringLiteral("bench-ingest"));
    profile.autoReconnect = false;
    const int count = option(QStringLiteral("--count"), QStringLiteral("100000")).toInt();
    ApplicationPath app;
    MqttService &service = app.service;
    Tally tally;
    QObject::connect(&service, &MqttService::messagesReceived, &service, [&](const MqttMessageBatch &batch) {
        tally.add(int(batch.size()));
        if (tally.count >= count)
            QCoreApplication::quit();
    }, Qt::QueuedConnection);
    blockingWait(service.connect(profile, std::nullopt));
    service.subscribe(QStringLiteral("#"), 0);
    QCoreApplication::exec();
    std::printf("count=%d rate=%.0f\n", tally.count, tally.rate());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--count")) || arguments.contains(QStringLiteral("--host")))
        return subscribeOnly(arguments);
    const qsizetype rounds = arguments.indexOf(QStringLiteral("--rounds"));
    return compareAll(arguments.contains(QStringLiteral("--fake-broker-only")),
                      rounds >= 0 && rounds + 1 < arguments.size() ? std::max(1, arguments[rounds + 1].toInt()) : 5);
}
