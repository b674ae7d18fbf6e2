// The topic tree's kernels: a flush into a large store with the tree delta and the row-model update (also
// under a search filter, and a retained clear that rebuilds the tree), a keystroke in the search, a full build and a
// fully expanded flattening of large trees.
#include "providers/messages_notifier.h"
#include "providers/topic_filter_notifier.h"
#include "widgets/topic_tree.h"
#include "widgets/topic_tree_model.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <benchmark/benchmark.h>

namespace {

// Three levels below a few top-level nodes: topic i is "plant<a>/line<b>/sensor<i>".
QString topicOf(int i, int count)
{
    const int lines = std::max(1, count / 100);
    return QStringLiteral("plant%1/line%2/sensor%3").arg(i % 10).arg(i % lines).arg(i);
}

MqttMessageRecordPtr recordFor(const QString &topic, qint64 timeMs)
{
    auto record = std::make_shared<MqttMessageRecord>();
    record->topic = topic;
    record->payload = QByteArrayLiteral("{\"value\": 21.5}");
    record->time = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
    return record;
}

void fillStore(MessagesNotifier &store, int topics)
{
    for (int i = 0; i < topics; ++i)
        store.onMessage(recordFor(topicOf(i, topics), 1000));
    store.flush();
}

void collectPaths(const detail::TopicNode &node, QSet<QString> &out)
{
    for (const auto &child : node.children) {
        out.insert(child->path().toString());
        collectPaths(*child, out);
    }
}

// 1000 records on existing topics flushed into a store of 10 000 topics, with a tree view model attached:
// the store's flush, the tree delta and the row-model update. Argument: 0 with the top level shown,
// 1 with every node expanded (about 11 000 rows); -1 is the store's flush alone, for comparison.
void flushWithTreeDelta(benchmark::State &state)
{
    constexpr int kTopics = 10000;
    constexpr int kRecords = 1000;
    MessagesNotifier store;
    fillStore(store, kTopics);
    TopicTreeModel model;
    if (state.range(0) >= 0)
        model.setMessages(&store);
    if (state.range(0) > 0) {
        for (int level = 0; level < 2; ++level) {
            for (int row = model.rowCount() - 1; row >= 0; --row)
                model.setExpanded(model.data(model.index(row), TopicTreeModel::PathRole).toString(), true);
        }
    }
    state.counters["rows"] = model.rowCount();

    // Each flush is timed on its own; the counters give the median and the 90th percentile of them.
    qint64 clock = 2000;
    int next = 0;
    std::vector<double> micros;
    for (auto _ : state) {
        ++clock;
        for (int i = 0; i < kRecords; ++i) {
            next = (next + 7919) % kTopics;
            store.onMessage(recordFor(topicOf(next, kTopics), clock));
        }
        const auto start = std::chrono::steady_clock::now();
        store.flush();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
}
BENCHMARK(flushWithTreeDelta)->Arg(-1)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Median and 90th percentile of the timed steps.
void reportMicros(benchmark::State &state, std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
}

// 1000 records on existing topics flushed into a store of (argument) topics while the search text "plant3"
// (a tenth of the topics) is set: the store's flush, the filtered tree delta and the row-model update.
void flushWithFilter(benchmark::State &state)
{
    const int topics = int(state.range(0));
    constexpr int kRecords = 1000;
    MessagesNotifier store;
    fillStore(store, topics);
    TopicFilterNotifier filter;
    filter.set(QStringLiteral("plant3"));
    TopicTreeModel model;
    model.setMessages(&store);
    model.setTopicFilter(&filter);
    model.setExpanded(QStringLiteral("plant3"), true);
    state.counters["rows"] = model.rowCount();

    qint64 clock = 2000;
    int next = 0;
    std::vector<double> micros;
    for (auto _ : state) {
        ++clock;
        for (int i = 0; i < kRecords; ++i) {
            next = (next + 7919) % topics;
            store.onMessage(recordFor(topicOf(next, topics), clock));
        }
        const auto start = std::chrono::steady_clock::now();
        store.flush();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
    }
    reportMicros(state, std::move(micros));
}
BENCHMARK(flushWithFilter)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// A retained clear (an empty payload for one topic) in a store of 100 000 topics: the store's flush, the full
// build of the tree and the row model's diff of its rows (the top level expanded).
void structuralFlush(benchmark::State &state)
{
    constexpr int kTopics = 100000;
    MessagesNotifier store;
    fillStore(store, kTopics);
    TopicTreeModel model;
    model.setMessages(&store);
    for (int row = model.rowCount() - 1; row >= 0; --row)
        model.setExpanded(model.data(model.index(row), TopicTreeModel::PathRole).toString(), true);
    state.counters["rows"] = model.rowCount();

    int next = 0;
    std::vector<double> micros;
    for (auto _ : state) {
        next = (next + 7919) % kTopics;
        auto clear = std::make_shared<MqttMessageRecord>();
        clear->topic = topicOf(next, kTopics);
        store.onMessage(clear);
        const auto start = std::chrono::steady_clock::now();
        store.flush();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
    }
    reportMicros(state, std::move(micros));
}
BENCHMARK(structuralFlush)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// A keystroke in the search field over a store of (argument) topics: the search text turns between "plant3/line1" and
// "plant3/line" (a tenth of the topics), so each step is a filtered full build and the row model's diff of the rows
// it opens on the way to every hit.
void searchKeystroke(benchmark::State &state)
{
    const int topics = int(state.range(0));
    MessagesNotifier store;
    fillStore(store, topics);
    TopicFilterNotifier filter;
    TopicTreeModel model;
    model.setMessages(&store);
    model.setTopicFilter(&filter);

    bool shorter = false;
    int rows = 0;
    std::vector<double> micros;
    for (auto _ : state) {
        shorter = !shorter;
        const auto start = std::chrono::steady_clock::now();
        filter.set(shorter ? QStringLiteral("plant3/line") : QStringLiteral("plant3/line1"));
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
        rows = std::max(rows, model.rowCount());
    }
    state.counters["rows"] = rows;
    reportMicros(state, std::move(micros));
}
BENCHMARK(searchKeystroke)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void fullTreeBuild(benchmark::State &state)
{
    const int topics = int(state.range(0));
    MessagesNotifier store;
    fillStore(store, topics);
    const MessagesState &snapshot = *store.value();
    std::vector<const TopicMap::Entry *> entries;
    for (const TopicMap::Entry &entry : *snapshot.byTopic)
        entries.push_back(&entry);

    for (auto _ : state) {
        detail::TopicTree tree = detail::buildTree(entries, *snapshot.keptPaths);
        state.PauseTiming();
        state.counters["topics"] = tree.root->topicCount;
        tree = {};
        state.ResumeTiming();
    }
}
BENCHMARK(fullTreeBuild)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void fullyExpandedFlatten(benchmark::State &state)
{
    MessagesNotifier store;
    fillStore(store, int(state.range(0)));
    const MessagesState &snapshot = *store.value();
    std::vector<const TopicMap::Entry *> entries;
    for (const TopicMap::Entry &entry : *snapshot.byTopic)
        entries.push_back(&entry);
    const detail::TopicTree tree = detail::buildTree(entries, *snapshot.keptPaths);
    QSet<QString> expanded;
    collectPaths(*tree.root, expanded);

    std::vector<detail::FlatNode> rows;
    for (auto _ : state) {
        rows.clear();
        detail::flatten(
            *tree.root, 0,
            [&expanded](const detail::TopicNode &node) { return expanded.contains(node.path().toString()); }, rows);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(fullyExpandedFlatten)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->DisplayAggregatesOnly(true);

} // namespace
