// Cost of one store flush: 1 000 records spread over a store that holds 10 000 topics.
#include "providers/messages_notifier.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTopics = 10000;
constexpr int kBatch = 1000;

MqttMessageRecordPtr record(int topic, int serial)
{
    return std::make_shared<const MqttMessageRecord>(MqttMessageRecord{
        QStringLiteral("site/%1/device/%2/value").arg(topic % 100).arg(topic), QByteArray::number(serial), 0,
        false, QDateTime::currentDateTimeUtc(), false});
}

void BM_FlushIntoLargeStore(benchmark::State &state)
{
    MessagesNotifier store;
    MqttMessageBatch fill;
    for (int topic = 0; topic < kTopics; ++topic)
        fill.append(record(topic, 0));
    store.onMessages(fill);
    store.flush();

    // Batches made in advance, each touching 1 000 topics spread over the store.
    std::vector<MqttMessageBatch> batches(16);
    for (size_t b = 0; b < batches.size(); ++b) {
        for (int i = 0; i < kBatch; ++i)
            batches[b].append(record(int((i * 7919 + b * 131) % kTopics), i));
    }
    size_t next = 0;
    for (auto _ : state) {
        store.onMessages(batches[next++ % batches.size()]);
        store.flush();
        benchmark::DoNotOptimize(store.value());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

} // namespace

BENCHMARK(BM_FlushIntoLargeStore)->Unit(benchmark::kMicrosecond);
