// The workspace's views under load: the real program's window offscreen with the tree view open, a store fed at
// 20 000 messages/s over 10 000 topics, several subtrees expanded and rows flashing. Reports the frame times (from the
// start of a frame's animation step to its swap) and the latency from a store flush to the end of the next frame, then
// the frame that first shows a 10 MiB payload in the selected topic and in the panels.
#include "app/app_scope.h"
#include "providers/active_profile_id_notifier.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"
#include "widgets/topic_tree_model.h"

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
#include <cstdio>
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

// Frame times (from the start of a frame's animation step to its swap) and the latency from a store flush to the end
// of the next frame, taken between start() and stop().
class FrameProbe
{
public:
    // Stamps each flush before the views' own handlers run: made before the views connect to the store.
    explicit FrameProbe(MessagesNotifier &store)
    {
        m_clock.start();
        QObject::connect(&store, &MessagesNotifier::changed, [this] { m_flushAt = m_clock.nsecsElapsed(); });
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
        m_flushAt = -1;
        m_measuring = true;
    }
    void stop() { m_measuring = false; }

    void report(const char *frames, const char *latencies) const
    {
        ::report(frames, m_frames);
        ::report(latencies, m_latencies);
    }

private:
    void frameSwapped()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (!m_measuring)
            return;
        if (m_frameStart >= 0)
            m_frames.push_back(double(now - m_frameStart) / 1e6);
        if (m_flushAt >= 0) {
            m_latencies.push_back(double(now - m_flushAt) / 1e6);
            m_flushAt = -1;
        }
    }

    QElapsedTimer m_clock;
    qint64 m_flushAt = -1;
    qint64 m_frameStart = -1;
    bool m_measuring = false;
    std::vector<double> m_frames;
    std::vector<double> m_latencies;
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

// The feed: 100 records every 5 ms for kRunMs, spread over the topics, the visible ones among them.
void measureFeed(MessagesNotifier &store, FrameProbe &probe)
{
    int next = 0;
    QTimer feed;
    feed.setInterval(kTickMs);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        for (int i = 0; i < kRatePerSecond * kTickMs / 1000; ++i) {
            next = (next + 7919) % kTopics;
            store.onMessage(recordFor(topicOf(next), QByteArrayLiteral("{\"value\": 22.5}")));
        }
    });
    probe.start();
    feed.start();
    runFor(kRunMs);
    feed.stop();
    probe.stop();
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
    probe.watch(window);

    measureFeed(store, probe);
    std::printf("workspace view, %d topics, %d messages/s, %d ms, %zu rows shown\n", kTopics, kRatePerSecond, kRunMs,
                std::size_t(rows->count()));
    probe.report("frame (animate to swap)", "flush to end of next frame");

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
