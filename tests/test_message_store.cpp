#include "providers/messages_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

MqttMessageRecordPtr record(const QString &topic, const QByteArray &payload)
{
    return std::make_shared<const MqttMessageRecord>(
        MqttMessageRecord{topic, payload, 0, false, QDateTime::currentDateTimeUtc(), false});
}

// `count` messages on `topic`, payloads numbered from `first`.
MqttMessageBatch messages(const QString &topic, int count, int first = 0)
{
    MqttMessageBatch batch;
    for (int i = 0; i < count; ++i)
        batch.append(record(topic, QByteArray::number(first + i)));
    return batch;
}

// One message on each of `count` new topics, flood/0 first.
MqttMessageBatch newTopics(int count)
{
    MqttMessageBatch batch;
    for (int i = 0; i < count; ++i)
        batch.append(record(QStringLiteral("flood/%1").arg(i), "x"));
    return batch;
}

MqttMessageBatch removal(const QString &topic)
{
    return {record(topic, {})};
}

QStringList topicsOf(const TopicMap &map)
{
    QStringList topics;
    for (const auto &entry : map)
        topics.append(entry.topic);
    return topics;
}

// Every topic of newTopics(count) is held, none lost, none reordered.
void checkWholeFlood(const MessagesState &state, int count)
{
    const QString last = QStringLiteral("flood/%1").arg(count - 1);
    QCOMPARE(qsizetype(state.byTopic->size()), qsizetype(count));
    QCOMPARE(state.records->front()->topic, last);
    QCOMPARE(topicsOf(*state.byTopic).constLast(), last);
}

} // namespace

// Stands in for the MQTT service's message stream.
class FakeMessageSource : public QObject
{
    Q_OBJECT
signals:
    void messagesReceived(const MqttMessageBatch &batch);
};

// Stands in for a window's frames: counts the frames asked for; the test starts each frame.
class FakeFramePacer : public FramePacer
{
public:
    void requestFrame() override { ++requests; }
    void frame() { emit frameStarting(); }

    int requests = 0;
};

// A store fed by a fake source that applies arrivals at the frames of a fake pacer.
struct PacedStore {
    FakeMessageSource source;
    MessagesNotifier store{&source};
    FakeFramePacer pacer;
    PacedStore() { store.setFramePacer(&pacer); }
};

class TestMessageStore : public QObject
{
    Q_OBJECT

private slots:
    void flush_data();
    void flush();
    void topicsUnder_data();
    void topicsUnder();
    void parentOf_data();
    void parentOf();
    void keptPathsFollowDeletionsClearAndReset();
    void clearDropsScheduledRecords();
    void atMostOneSnapshotPer100ms();
    void aFloodOfNewTopicsIsAppliedInSteps();
    void arrivalsAreAppliedAtTheNextFrame();
    void aFloodTakesOneStepPerFrame();
    void withoutFramesArrivalsWaitAtMost100ms();
    void payloadBytesAreCapped();
};

void TestMessageStore::flush_data()
{
    QTest::addColumn<MqttMessageBatch>("before"); // flushed first
    QTest::addColumn<MqttMessageBatch>("batch");
    QTest::addColumn<bool>("published");
    QTest::addColumn<int>("queueSize");
    QTest::addColumn<QStringList>("topics"); // byTopic in order
    QTest::addColumn<QList<int>>("listSizes");
    QTest::addColumn<QStringList>("dirty");
    QTest::addColumn<bool>("structural");

    QTest::newRow("250 on one topic") << MqttMessageBatch{} << messages("t", 250) << true << 250 << QStringList{"t"}
                                      << QList<int>{200} << QStringList{"t"} << false;

    MqttMessageBatch many;
    QStringList manyTopics;
    for (int t = 0; t < 60; ++t) {
        manyTopics.append(QString("t/%1").arg(t));
        many.append(messages(manyTopics.last(), 100));
    }
    QTest::newRow("6000 in one batch") << MqttMessageBatch{} << many << true << 5000 << manyTopics
                                       << QList<int>(60, 100) << manyTopics << false;

    QTest::newRow("empty for an unknown topic") << messages("held", 2) << removal("other") << false << 2
                                                << QStringList{"held"} << QList<int>{2} << QStringList{} << false;
    QTest::newRow("empty for a held topic")
        << (messages("a", 3) + messages("b", 2) + messages("a", 1, 3)) << (messages("c", 1) + removal("a")) << true
        << 3 << QStringList{"b", "c"} << QList<int>{2, 1} << QStringList{"c"} << true;
    QTest::newRow("message then empty") << messages("b", 1) << (messages("a", 2) + removal("a")) << true << 1
                                        << QStringList{"b"} << QList<int>{1} << QStringList{} << true;
    QTest::newRow("empty then message") << (messages("a", 3) + messages("b", 1))
                                        << (removal("a") + messages("a", 1, 9)) << true << 2
                                        << QStringList{"b", "a"} << QList<int>{1, 1} << QStringList{"a"} << true;
}

void TestMessageStore::flush()
{
    QFETCH(MqttMessageBatch, before);
    QFETCH(MqttMessageBatch, batch);
    QFETCH(bool, published);
    QFETCH(int, queueSize);
    QFETCH(QStringList, topics);
    QFETCH(QList<int>, listSizes);
    QFETCH(QStringList, dirty);
    QFETCH(bool, structural);

    MessagesNotifier store;
    store.onMessages(before);
    store.flush();
    const auto previous = store.value();
    QSignalSpy changed(&store, &MessagesNotifier::changed);
    store.onMessages(batch);
    store.flush();

    const auto state = store.value();
    QCOMPARE(changed.size(), published ? 1 : 0);
    QCOMPARE(state->revision, previous->revision + (published ? 1 : 0));
    QCOMPARE(qsizetype(state->records->size()), queueSize);
    QCOMPARE(topicsOf(*state->byTopic), topics);
    for (qsizetype i = 0; i < topics.size(); ++i)
        QCOMPARE(qsizetype(state->byTopic->find(topics[i])->size()), listSizes[i]);
    if (!published)
        return;
    QCOMPARE(state->dirtyTopics, dirty);
    QCOMPARE(state->structuralChange, structural);
    // A flush changes the collections in place: the earlier snapshot shares them.
    QCOMPARE(state->records, previous->records);
    QCOMPARE(state->byTopic, previous->byTopic);
    QCOMPARE(state->keptPaths, previous->keptPaths);

    // Newest first everywhere, and every queued record's topic is held.
    const auto all = before + batch;
    MqttMessageRecordPtr newestOverall;
    for (const auto &entry : *state->byTopic) {
        const auto newest = std::find_if(all.crbegin(), all.crend(),
                                         [&](const auto &r) { return r->topic == entry.topic; });
        QCOMPARE(entry.records.front(), *newest);
        if (!newestOverall || all.lastIndexOf(*newest) > all.lastIndexOf(newestOverall))
            newestOverall = *newest;
    }
    QCOMPARE(state->records->front(), newestOverall);
    for (const auto &queued : *state->records)
        QVERIFY2(state->byTopic->contains(queued->topic), qPrintable(queued->topic));
}

void TestMessageStore::topicsUnder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a") << "a" << QStringList{"a", "a/b", "a/", "a//c"};
    QTest::newRow("a/") << "a/" << QStringList{"a/", "a//c"};
    QTest::newRow("leaf") << "a/b" << QStringList{"a/b"};
    QTest::newRow("absent") << "z" << QStringList{};
}

void TestMessageStore::topicsUnder()
{
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    MessagesNotifier store;
    for (const QString topic : {"a", "ab", "a/b", "a/", "b/a", "a//c"})
        store.onMessages(messages(topic, 1));
    store.flush();
    QCOMPARE(store.topicsUnder(path), expected);
}

void TestMessageStore::parentOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent"); // null for none
    QTest::newRow("a/b/c") << "a/b/c" << "a/b";
    QTest::newRow("trailing slash") << "a/b/" << "a/b";
    QTest::newRow("a//b") << "a//b" << "a/";
    QTest::newRow("single segment") << "a" << QString();
    QTest::newRow("leading slash") << "/a" << QString();
}

void TestMessageStore::parentOf()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QCOMPARE(::parentOf(path).value_or(QString()), parent);
}

void TestMessageStore::keptPathsFollowDeletionsClearAndReset()
{
    MessagesNotifier store;
    for (const QString topic : {"x/y/z", "x/y", "x/w", "q/r"})
        store.onMessages(messages(topic, 2));
    store.flush();

    const auto deleteSubtree = [&](const QString &path) {
        const auto before = store.value();
        store.deleteSubtree(path, store.topicsUnder(path));
        const auto after = store.value();
        QCOMPARE(after->revision, before->revision + 1);
        QVERIFY(after->structuralChange);
        QVERIFY(after->dirtyTopics.isEmpty());
        QVERIFY(after->records != before->records); // fresh collections; the old snapshot stays intact
        QVERIFY(after->byTopic != before->byTopic);
        QCOMPARE(qsizetype(before->records->size()), before->byTopic->size() * 2);
    };

    deleteSubtree("x/y");
    QCOMPARE(topicsOf(*store.value()->byTopic), (QStringList{"x/w", "q/r"}));
    QCOMPARE(qsizetype(store.value()->records->size()), 4);
    QCOMPARE(*store.value()->keptPaths, QStringList{"x"});

    deleteSubtree("q/r");
    QCOMPARE(*store.value()->keptPaths, (QStringList{"x", "q"}));

    // A record pending for a deleted topic is dropped with it.
    store.onMessages(messages("x/w", 1, 7));
    deleteSubtree("x");
    store.flush();
    QVERIFY(store.value()->byTopic->isEmpty());
    QCOMPARE(*store.value()->keptPaths, QStringList{"q"});

    const auto kept = store.value()->keptPaths;
    store.clear();
    QCOMPARE(store.value()->keptPaths, kept);
    QVERIFY(store.value()->structuralChange);
    store.resetFor();
    QVERIFY(store.value()->keptPaths->isEmpty());
    QCOMPARE(store.value()->revision, 6);
}

void TestMessageStore::clearDropsScheduledRecords()
{
    FakeMessageSource source;
    MessagesNotifier store(&source);
    QSignalSpy changed(&store, &MessagesNotifier::changed);

    emit source.messagesReceived(messages("lost", 3));
    store.clear();
    QCOMPARE(changed.size(), 1);
    const auto cleared = store.value()->revision;

    emit source.messagesReceived(messages("kept", 1));
    QVERIFY(changed.wait());
    QCOMPARE(store.value()->revision, cleared + 1);
    QCOMPARE(topicsOf(*store.value()->byTopic), QStringList{"kept"});
    QCOMPARE(store.value()->records->size(), size_t(1));
}

void TestMessageStore::atMostOneSnapshotPer100ms()
{
    FakeMessageSource source;
    MessagesNotifier store(&source);
    QElapsedTimer clock;
    QList<qint64> snapshotTimes;
    connect(&store, &MessagesNotifier::changed, this, [&] { snapshotTimes.append(clock.nsecsElapsed()); });

    int sent = 0;
    QTimer stream;
    stream.setInterval(2);
    connect(&stream, &QTimer::timeout, this, [&] {
        emit source.messagesReceived(messages("stream", 1, sent++));
        if (snapshotTimes.size() >= 6)
            stream.stop();
    });
    clock.start();
    stream.start();
    QTRY_VERIFY_WITH_TIMEOUT(!stream.isActive(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(store.value()->byTopic->find("stream")->front()->payload,
                              QByteArray::number(sent - 1), 1000);

    QCOMPARE(store.value()->revision, snapshotTimes.size());
    for (qsizetype i = 1; i < snapshotTimes.size(); ++i) {
        const qint64 gapMs = (snapshotTimes[i] - snapshotTimes[i - 1]) / 1000000;
        QVERIFY2(gapMs >= 100, qPrintable(QString("snapshots %1 ms apart").arg(gapMs)));
    }
    QCOMPARE(qsizetype(store.value()->records->size()), qsizetype(sent));
}

// New topics cost the most: a flood of them is applied in steps with the event loop running between them, and
// nothing is lost or reordered.
void TestMessageStore::aFloodOfNewTopicsIsAppliedInSteps()
{
    FakeMessageSource source;
    MessagesNotifier store(&source);
    const int count = 200000;
    const MqttMessageBatch batch = newTopics(count);
    int snapshots = 0;
    int ticksBetween = 0;
    connect(&store, &MessagesNotifier::changed, this, [&] { ++snapshots; });
    QTimer probe;
    probe.setInterval(1);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (snapshots > 0)
            ++ticksBetween;
    });
    probe.start();

    emit source.messagesReceived(batch);
    QTRY_COMPARE_WITH_TIMEOUT(qsizetype(store.value()->byTopic->size()), qsizetype(count), 60000);
    QVERIFY2(snapshots > 1, "applied in one step");
    QVERIFY(ticksBetween > 0);
    checkWholeFlood(*store.value(), count);
}

// Arrivals wait for the window's next frame: however many come before it, one frame is asked for and one snapshot
// made in it; a frame with nothing new changes nothing, and the next arrival asks again.
void TestMessageStore::arrivalsAreAppliedAtTheNextFrame()
{
    PacedStore paced;
    auto &[source, store, pacer] = paced;
    QSignalSpy changed(&store, &MessagesNotifier::changed);

    emit source.messagesReceived(messages("a", 2));
    emit source.messagesReceived(messages("b", 1));
    QCOMPARE(pacer.requests, 1);
    QCOMPARE(changed.size(), 0);
    pacer.frame();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(topicsOf(*store.value()->byTopic), (QStringList{"a", "b"}));
    QCOMPARE(store.value()->records->size(), size_t(3));

    pacer.frame();
    QCOMPARE(changed.size(), 1);
    emit source.messagesReceived(messages("c", 1));
    QCOMPARE(pacer.requests, 2);
    pacer.frame();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(store.value()->records->front()->topic, QStringLiteral("c"));
}

// A flood larger than a frame's step takes one step a frame and asks for the next frame; nothing is applied between
// frames, and nothing is lost or reordered.
void TestMessageStore::aFloodTakesOneStepPerFrame()
{
    PacedStore paced;
    auto &[source, store, pacer] = paced;
    QSignalSpy changed(&store, &MessagesNotifier::changed);
    const int count = 200000;
    const MqttMessageBatch batch = newTopics(count);

    emit source.messagesReceived(batch);
    int frames = 0;
    while (qsizetype(store.value()->byTopic->size()) < count && frames < count) {
        pacer.frame();
        ++frames;
        QCOMPARE(changed.size(), frames);
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), frames);
        if (qsizetype(store.value()->byTopic->size()) < count)
            QCOMPARE(pacer.requests, frames + 1);
    }
    QVERIFY2(frames > 1, "applied in one frame");
    checkWholeFlood(*store.value(), count);
}

// A window that draws nothing (minimised, hidden) still gets its arrivals applied 100 ms after they came, and a flood
// is then applied in steps one right after another.
void TestMessageStore::withoutFramesArrivalsWaitAtMost100ms()
{
    PacedStore paced;
    auto &[source, store, pacer] = paced;
    QElapsedTimer clock;
    qint64 firstSnapshotMs = -1;
    connect(&store, &MessagesNotifier::changed, this, [&] {
        if (firstSnapshotMs < 0)
            firstSnapshotMs = clock.elapsed();
    });
    const int count = 200000;
    const MqttMessageBatch batch = newTopics(count);

    clock.start();
    emit source.messagesReceived(batch);
    QTRY_COMPARE_WITH_TIMEOUT(qsizetype(store.value()->byTopic->size()), qsizetype(count), 60000);
    checkWholeFlood(*store.value(), count);
    QVERIFY2(firstSnapshotMs >= MessagesNotifier::flushIntervalMs,
             qPrintable(QStringLiteral("first snapshot after %1 ms").arg(firstSnapshotMs)));
    QCOMPARE(pacer.requests, 1);
}

// Bytes of the records the queue or a list holds, each record once.
qint64 heldBytes(const MessagesState &state)
{
    QSet<const MqttMessageRecord *> held;
    for (const auto &record : *state.records)
        held.insert(record.get());
    for (const auto &entry : *state.byTopic) {
        for (const auto &record : entry.records)
            held.insert(record.get());
    }
    qint64 bytes = 0;
    for (const MqttMessageRecord *record : held)
        bytes += record->payload.size();
    return bytes;
}

// Three camera snapshots of 200 MiB on one topic, then a stream of 256 KiB payloads over 1000 topics: the store never
// holds more than 512 MiB of payload and every topic keeps its newest record. (The payloads share untouched buffers:
// they cost address space, not memory.)
void TestMessageStore::payloadBytesAreCapped()
{
    MessagesNotifier store;
    // 450 MiB fit under the cap, but the store leaves room for one more as large as the largest it took.
    const QByteArray snapshot(150 << 20, Qt::Uninitialized);
    MqttMessageBatch snapshots;
    for (int i = 0; i < 3; ++i)
        snapshots.append(record(QStringLiteral("camera"), snapshot));
    store.onMessages(snapshots);
    store.flush();
    auto state = store.value();
    QVERIFY(heldBytes(*state) <= MessagesNotifier::maxPayloadBytes - snapshot.size());
    QCOMPARE(state->byTopic->find("camera")->size(), 2);
    QCOMPARE(state->byTopic->find("camera")->front(), snapshots.back());
    QCOMPARE(state->records->front(), snapshots.back());

    const QByteArray reading(256 << 10, Qt::Uninitialized);
    QHash<QString, MqttMessageRecordPtr> newest{{"camera", snapshots.back()}};
    QRandomGenerator random(3);
    int shortenedFlushes = 0;
    for (int flush = 0; flush < 40; ++flush) {
        MqttMessageBatch batch;
        for (int i = 0; i < 100; ++i) {
            batch.append(record(QStringLiteral("sensor/%1").arg(random.bounded(1000)), reading));
            newest.insert(batch.back()->topic, batch.back());
        }
        store.onMessages(batch);
        store.flush();
        state = store.value();
        QVERIFY(heldBytes(*state) <= MessagesNotifier::maxPayloadBytes);
        for (auto it = newest.cbegin(); it != newest.cend(); ++it)
            QCOMPARE(state->byTopic->find(it.key())->front(), it.value());
        // A list that lost records to the cap is reported, so that the tree updates its counts.
        if (state->byTopic->find("camera")->size() == 1 && state->dirtyTopics.contains("camera"))
            ++shortenedFlushes;
    }
    QCOMPARE(shortenedFlushes, 1);
    QVERIFY(heldBytes(*state) > MessagesNotifier::maxPayloadBytes - 2 * reading.size());
}

QTEST_GUILESS_MAIN(TestMessageStore)
#include "test_message_store.moc"
