// The workspace's views under load: the real program's window offscreen with the tree view open, its session fed by a
// local broker at 20 000 messages/s over 10 000 topics, several subtrees expanded and rows flashing. Reports the frame
// times (from the start of a frame's animation step to its swap), the latency from a message's arrival (when the
// client library hands it over on its receiving thread, the time its record carries, to the millisecond) to the swap
// of the first frame after the flush that applied it, and the latency from a store flush to the end of the next frame;
// then the frame that first shows a 10 MiB payload in the selected topic and in the panels.
//
//   bench_workspace_view               the store applies arrivals at the window's next frame, as the program does
//   bench_workspace_view --timer-only  the store applies arrivals on its own timer alone (no frame pacer)
#include "app/app_scope.h"
#include "app/window_frame_pacer.h"
#include "providers/active_profile_id_notifier.h"
#include "services/mqtt_service.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"
#include "widgets/topic_tree_model.h"
#include "support/ingest_feed.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

constexpr int kTopics = 10000;
constexpr int kRatePerSecond = 20000;
constexpr int kTickMs = 5;
constexpr int kRunMs = 6000;

QString topicOf(int i)
{
    return QStringLiteral("plant%1/line%2/sensor%3").arg(i % 10).arg(i % 100).arg(i);
}

MqttMessageRecordPtr recordFor(const QString &topic, QByteArray payload)
{
    auto record = std::make_shared<MqttMessageRecord>();
    record->topic = topic;
    record->payload = std::move(payload);
    record->qos = 1;
    record->time = QDateTime::currentDateTime();
    return record;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-34s n=%-6zu median %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", what, ms.size(), percentile(ms, 0.5),
                percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QVariant evaluate(QObject *scope, const QString &script)
{
    QQmlExpression expression(qmlContext(scope), scope, script);
    const QVariant result = expression.evaluate();
    if (expression.hasError())
        qFatal("%s", qPrintable(expression.error().toString()));
    return result;
}

// The first object of type T (called `name` when given) under `root`, along both the object tree and the visual tree.
template <typename T>
T *findUnder(QObject *root, const QString &name = {})
{
    auto *typed = qobject_cast<T *>(root);
    if (typed && (name.isEmpty() || root->objectName() == name))
        return typed;
    QObjectList next = root->children();
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            next.append(child);
    }
    for (QObject *child : next) {
        if (child->parent() != root && !qobject_cast<QQuickItem *>(child))
            continue;
        if (T *found = findUnder<T>(child, name))
            return found;
    }
    return nullptr;
}

// Milliseconds since the epoch, to the microsecond: the clock that records are stamped with.
double epochMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1e3;
}

// Frame times (from the start of a frame's animation step to its swap), the latency from a store flush to the end of
// the next frame and from each applied record's arrival to that frame's swap, taken between start() and stop().
class FrameProbe
{
public:
    // Stamps each flush before the views' own handlers run: made before the views connect to the store.
    explicit FrameProbe(MessagesNotifier &store)
        : m_store(store)
    {
        m_clock.start();
        QObject::connect(&store, &MessagesNotifier::changed, [this] { flushed(); });
    }

    void watch(QQuickWindow *window)
    {
        QObject::connect(window, &QQuickWindow::afterAnimating, [this] { m_frameStart = m_clock.nsecsElapsed(); });
        QObject::connect(window, &QQuickWindow::frameSwapped, [this] { frameSwapped(); });
    }

    // Starts a new measurement; the previous one is forgotten.
    void start()
    {
        m_frames.clear();
        m_latencies.clear();
        m_arrivals.clear();
        m_shown.clear();
        m_flushAt = -1;
        m_measuring = true;
    }
    void stop() { m_measuring = false; }

    void report(const char *frames, const char *latencies) const
    {
        ::report(frames, m_frames);
        ::report(latencies, m_latencies);
    }
    void reportArrivals(const char *what) const { ::report(what, m_arrivals); }

private:
    // The records this flush applied are the queue's newest, down to the newest one seen at the last flush.
    void flushed()
    {
        m_flushAt = m_clock.nsecsElapsed();
        const MessageQueue &records = *m_store.value()->records;
        for (const MqttMessageRecordPtr &record : records) {
            if (record == m_newest)
                break;
            if (m_measuring)
                m_shown.push_back(record->time.toMSecsSinceEpoch());
        }
        m_newest = records.empty() ? nullptr : records.front();
    }

    void frameSwapped()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double nowMs = epochMs();
        if (!m_measuring)
            return;
        if (m_frameStart >= 0)
            m_frames.push_back(double(now - m_frameStart) / 1e6);
        if (m_flushAt >= 0) {
            m_latencies.push_back(double(now - m_flushAt) / 1e6);
            m_flushAt = -1;
        }
        for (const qint64 arrivedMs : m_shown)
            m_arrivals.push_back(nowMs - double(arrivedMs));
        m_shown.clear();
    }

    MessagesNotifier &m_store;
    QElapsedTimer m_clock;
    qint64 m_flushAt = -1;
    // The newest record at the last flush, held so that no later record can take its address.
    MqttMessageRecordPtr m_newest;
    // Arrival times of the records applied since the last frame.
    std::vector<qint64> m_shown;
    std::vector<double> m_arrivals;
    qint64 m_frameStart = -1;
    bool m_measuring = false;
    std::vector<double> m_frames;
    std::vector<double> m_latencies;
};

// A broker on loopback for one subscriber: answers CONNECT and SUBSCRIBE, then publishes kRatePerSecond messages a
// second over the topics, a burst every kTickMs, until stopped.
class PacedBroker
{
public:
    PacedBroker()
    {
        m_listener = ingest_feed::listenTcp(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PacedBroker()
    {
        stop();
        m_thread.join();
        ::close(m_listener);
    }
    [[nodiscard]] int port() const { return m_port; }
    void stop() { m_stopped = true; }

private:
    void serve()
    {
        using namespace ingest_feed;
        const int fd = ::accept(m_listener, nullptr, nullptr);
        unsigned char type = 0;
        std::string body;
        while (!m_stopped && readPacket(fd, type, body)) {
            if (answerAsBroker(fd, type, body))
                publish(fd);
        }
        ::shutdown(fd, SHUT_WR);
        while (readPacket(fd, type, body)) {
        }
        ::close(fd);
    }

    void publish(int fd)
    {
        int next = 0;
        auto due = std::chrono::steady_clock::now();
        while (!m_stopped) {
            std::string burst;
            for (int i = 0; i < kRatePerSecond * kTickMs / 1000; ++i) {
                next = (next + 7919) % kTopics;
                ingest_feed::putPublish(burst, topicOf(next).toStdString(), "{\"value\": 22.5}");
            }
            if (!ingest_feed::writeAll(fd, burst.data(), burst.size()))
                return;
            due += std::chrono::milliseconds(kTickMs);
            std::this_thread::sleep_until(due);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopped = false;
    std::thread m_thread;
};

// Stores one profile that subscribes to everything, with the tree view and strong purple flashes; returns it.
ConnectionProfile prepareStorage(StorageService &storage)
{
    blockingWait(storage.init());
    ConnectionProfile profile = ConnectionProfile::blank();
    profile.name = QStringLiteral("Bench");
    profile.subscriptions = std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("#"), 0}});
    blockingWait(storage.saveProfile(profile));
    blockingWait(storage.setViewMode(QStringLiteral("tree")));
    blockingWait(storage.setFlashStyle(QStringLiteral("strong")));
    blockingWait(storage.setFlashBg(QStringLiteral("purple")));
    return profile;
}

// Loads the program's window and opens the workspace in it.
QQuickWindow *openWorkspace(QQmlApplicationEngine &engine)
{
    engine.load(QUrl(QStringLiteral("qrc:/Torvik/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        qFatal("no window");
    window->resize(1400, 900);
    window->show();
    runFor(300);
    QQuickItem *stack = findUnder<QQuickItem>(window, QStringLiteral("navigationStack"));
    if (!stack)
        qFatal("no navigation stack");
    evaluate(stack, QStringLiteral("push(\"qrc:/Torvik/WorkspaceScreen.qml\", {}, StackView.Immediate)"));
    runFor(300);
    return window;
}

// Every topic once, then several subtrees expanded; returns the tree's rows.
TopicTreeModel *fillTree(MessagesNotifier &store, QQuickWindow *window)
{
    for (int i = 0; i < kTopics; ++i)
        store.onMessage(recordFor(topicOf(i), QByteArrayLiteral("{\"value\": 21.5}")));
    store.flush();
    auto *rows = findUnder<TopicTreeModel>(window);
    if (!rows)
        qFatal("no tree");
    for (const char *path : {"plant0", "plant0/line0", "plant0/line10", "plant1", "plant1/line1", "plant2"})
        rows->setExpanded(QString::fromLatin1(path), true);
    runFor(300);
    return rows;
}

// The feed: the session subscribed to a paced broker, 100 messages every 5 ms for kRunMs, spread over the topics, the
// visible ones among them.
void measureFeed(MqttService &session, FrameProbe &probe)
{
    PacedBroker broker;
    ConnectionProfile profile = ConnectionProfile::blank();
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = broker.port();
    profile.clientId = QStringLiteral("bench-workspace-view");
    profile.autoReconnect = false;
    blockingWait(session.connect(profile, std::nullopt));
    session.subscribe(QStringLiteral("#"), 0);
    runFor(200);
    probe.start();
    runFor(kRunMs);
    probe.stop();
    broker.stop();
    blockingWait(session.disconnect());
}

// The frames after one `payload` arrives in `topic`.
void measurePayload(MessagesNotifier &store, FrameProbe &probe, const QString &topic, const QByteArray &payload)
{
    probe.start();
    store.onMessage(recordFor(topic, payload));
    store.flush();
    runFor(500);
    probe.stop();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool timerOnly = app.arguments().contains(QStringLiteral("--timer-only"));

    QTemporaryDir dir;
    SecretStore secrets;
    StorageService storage(dir.path(), secrets);
    const ConnectionProfile profile = prepareStorage(storage);

    BuildInfo buildInfo;
    buildInfo.version = QStringLiteral("bench");
    AppScope scope(&storage, buildInfo);
    AppScope::setQmlInstance(&scope);
    blockingWait(scope.activeProfileId()->setId(profile.id));
    MessagesNotifier &store = *scope.messages();
    FrameProbe probe(store);

    QQmlApplicationEngine engine;
    QQuickWindow *window = openWorkspace(engine);
    TopicTreeModel *rows = fillTree(store, window);
    // Watching before the store's pacer connects: a frame's time includes the flush made in it.
    probe.watch(window);
    if (!timerOnly)
        store.setFramePacer(new WindowFramePacer(*window, window));

    measureFeed(*scope.mqttService(), probe);
    std::printf("workspace view, %d topics, %d messages/s, %d ms, %zu rows shown, %s\n", kTopics, kRatePerSecond,
                kRunMs, std::size_t(rows->count()), timerOnly ? "flushed on the store's timer" : "flushed at frames");
    probe.report("frame (animate to swap)", "flush to end of next frame");
    probe.reportArrivals("arrival to frame swap");

    // A 10 MiB payload in the selected topic: the preview, the right panel's message and then the panels.
    const QString big = QStringLiteral("plant0/line0/sensor0");
    rows->setSelectedPath(big);
    runFor(300);
    QByteArray payload(10 * 1024 * 1024, 'x');
    for (qsizetype i = 80; i < payload.size(); i += 81)
        payload[i] = '\n';
    measurePayload(store, probe, big, payload);
    probe.report("tree: frames after a 10 MiB payload", "tree: flush to frame, 10 MiB");

    blockingWait(scope.viewMode()->assign(Settings::ViewMode::list));
    runFor(500);
    measurePayload(store, probe, big, payload);
    probe.report("panels: frames after a 10 MiB payload", "panels: flush to frame, 10 MiB");

    engine.clearComponentCache();
    AppScope::setQmlInstance(nullptr);
    return 0;
}
