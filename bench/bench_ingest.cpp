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
#include "support/ingest_feed.h"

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

namespace {

using namespace ingest_feed;
using Clock = std::chrono::steady_clock;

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
