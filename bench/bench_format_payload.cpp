// Throughput of formatPayload per display format, and the cost of a tree-row preview of a 10 MiB payload.
#include "utils/format_payload.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
constexpr qsizetype kPreviewChars = 200;

QByteArray textPayload(qsizetype size)
{
    const QByteArray line = QStringLiteral("sensor 17: температура 21.5 °C, влажность 40 %\n").toUtf8();
    return line.repeated(size / line.size() + 1).left(size);
}

// Telemetry-like JSON: an array of small objects, compact as devices send it.
QByteArray jsonPayload(qsizetype size)
{
    QByteArray json = "[";
    for (int i = 0; json.size() < size; ++i) {
        json += QStringLiteral(R"({"id":%1,"name":"датчик-%1","ok":true,"values":[%2,%3,null],"tags":{}},)")
                    .arg(i)
                    .arg(i * 0.25)
                    .arg(-i)
                    .toUtf8();
    }
    json.back() = ']';
    return json;
}

QByteArray randomPayload(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(1);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray payloadFor(DisplayFormat format, qsizetype size)
{
    switch (format) {
    case DisplayFormat::raw: return textPayload(size);
    case DisplayFormat::json: return jsonPayload(size);
    case DisplayFormat::binary: return randomPayload(size);
    }
    return {};
}

void BM_FormatPayload(benchmark::State &state, DisplayFormat format)
{
    const QByteArray payload = payloadFor(format, kMiB);
    for (auto _ : state)
        benchmark::DoNotOptimize(formatPayload(payload, format));
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void BM_FormatRawNotUtf8(benchmark::State &state)
{
    const QByteArray payload = randomPayload(kMiB);
    for (auto _ : state)
        benchmark::DoNotOptimize(formatPayload(payload, DisplayFormat::raw));
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void BM_Preview10MiB(benchmark::State &state, DisplayFormat format)
{
    const QByteArray payload = payloadFor(format, 10 * kMiB);
    for (auto _ : state)
        benchmark::DoNotOptimize(payloadPreview(payload, format, kPreviewChars));
}

// The text of a message card: the first 12 lines of a 10 MiB payload.
void BM_Card10MiB(benchmark::State &state, DisplayFormat format)
{
    const QByteArray payload = payloadFor(format, 10 * kMiB);
    for (auto _ : state)
        benchmark::DoNotOptimize(formatPayloadLines(payload, format, 12, 12 * 256));
}

// The json format of nested arrays (argument: bytes of nesting), whose indented text would grow with the
// square of the depth: it stops at the bound and gives the raw text.
void BM_DeepJson(benchmark::State &state)
{
    const QByteArray payload = QByteArray(state.range(0) / 2, '[') + QByteArray(state.range(0) / 2, ']');
    for (auto _ : state)
        benchmark::DoNotOptimize(formatPayload(payload, DisplayFormat::json));
}

} // namespace

BENCHMARK_CAPTURE(BM_FormatPayload, raw, DisplayFormat::raw)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FormatPayload, json, DisplayFormat::json)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FormatPayload, binary, DisplayFormat::binary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatRawNotUtf8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Preview10MiB, raw, DisplayFormat::raw)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Preview10MiB, json, DisplayFormat::json)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Preview10MiB, binary, DisplayFormat::binary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Card10MiB, raw, DisplayFormat::raw)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Card10MiB, json, DisplayFormat::json)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Card10MiB, binary, DisplayFormat::binary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepJson)->Arg(8 << 10)->Arg(80 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
