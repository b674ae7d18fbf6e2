#include "providers/messages_notifier.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <queue>

namespace {

bool isAtOrUnder(const QString &topic, const QString &path)
{
    return topic.startsWith(path)
        && (topic.size() == path.size() || topic.at(path.size()) == QLatin1Char('/'));
}

} // namespace

MessagesNotifier::MessagesNotifier(QObject *parent)
    : QObject(parent)
    , m_records(std::make_shared<MessageQueue>())
    , m_byTopic(std::make_shared<TopicMap>())
    , m_state(std::make_shared<const MessagesState>(
          MessagesState{m_records, m_byTopic, std::make_shared<const KeptPaths>(), 0, {}, true}))
{
    m_flushTimer.setSingleShot(true);
    // Never early: arrivals cause at most one snapshot per interval.
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    m_flushTimer.setInterval(flushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &MessagesNotifier::flushStep);
    m_continueTimer.setSingleShot(true);
    m_continueTimer.setInterval(0);
    connect(&m_continueTimer, &QTimer::timeout, this, &MessagesNotifier::flushStep);
}

void MessagesNotifier::setFramePacer(FramePacer *pacer)
{
    if (m_pacer)
        disconnect(m_pacer, nullptr, this, nullptr);
    m_pacer = pacer;
    if (pacer)
        connect(pacer, &FramePacer::frameStarting, this, &MessagesNotifier::frameStarting);
}

void MessagesNotifier::onMessage(const MqttMessageRecordPtr &record)
{
    m_pending.push_back(record);
    m_pendingBytes += record->payload.size();
    scheduleFlush();
}

void MessagesNotifier::onMessages(const MqttMessageBatch &batch)
{
    if (batch.isEmpty())
        return;
    m_pending.insert(m_pending.end(), batch.cbegin(), batch.cend());
    for (const MqttMessageRecordPtr &record : batch)
        m_pendingBytes += record->payload.size();
    scheduleFlush();
}

void MessagesNotifier::scheduleFlush()
{
    // Waiting payload that the bound does not count yet is applied at once when it is large, in a timed step like
    // the timer's, so that a backlog of many smaller records does not hold the window.
    if (m_pendingBytes >= kApplyAtOnceBytes)
        flushStep();
    else if (!m_flushTimer.isActive()) {
        m_flushTimer.start();
        if (m_pacer)
            m_pacer->requestFrame();
    }
}

void MessagesNotifier::flush()
{
    applyPending(-1);
}

// The timer's flush: a flood of new topics costs far more per record than the usual traffic, so one step applies
// records for at most kStepBudget and leaves the rest to a step right after, letting the window answer in between.
void MessagesNotifier::flushStep()
{
    applyPending(kStepBudget.count());
}

// A frame, asked for or not: what came since the last step is applied in it, in a step short enough to leave the
// frame its time. The rest waits for the next frame, so that a flood never takes more than one step a frame.
void MessagesNotifier::frameStarting()
{
    if (!m_pending.empty())
        applyPending(kFrameStepBudget.count(), Rest::nextFrame);
}

void MessagesNotifier::applyPending(qint64 budgetMs, Rest rest)
{
    m_flushTimer.stop();
    m_continueTimer.stop();
    if (m_pending.empty())
        return;

    FlushChanges changes{++m_flushSerial};
    takePending(budgetMs, changes);
    if (!m_pending.empty() && rest == Rest::nextFrame && m_pacer) {
        m_flushTimer.start();
        m_pacer->requestFrame();
    } else if (!m_pending.empty()) {
        m_continueTimer.start();
    }
    enforceBounds(changes);
    publishChanges(std::move(changes));
}

void MessagesNotifier::takePending(qint64 budgetMs, FlushChanges &changes)
{
    QElapsedTimer spent;
    spent.start();
    std::size_t taken = 0;
    for (; taken < m_pending.size(); ++taken) {
        if (budgetMs >= 0 && taken % 256 == 255 && spent.elapsed() >= budgetMs)
            break;
        const MqttMessageRecordPtr &record = m_pending[taken];
        m_pendingBytes -= record->payload.size();
        changes.largest = std::max(changes.largest, qint64(record->payload.size()));
        if (record->payload.isEmpty())
            removeTopic(record->topic, changes);
        else
            store(record, changes);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(taken));
}

void MessagesNotifier::removeTopic(const QString &topic, FlushChanges &changes)
{
    const auto *entry = m_byTopic->findEntry(topic);
    if (!entry)
        return;
    if (entry->m_dirtyFlush == changes.serial)
        changes.dirty[size_t(entry->m_dirtyIndex)].second = false;
    for (const auto &held : entry->records)
        m_listBytes -= held->payload.size();
    m_byTopic->remove(topic);
    changes.structural = true;
    changes.removedAt.insert(topic, changes.pushed);
}

void MessagesNotifier::store(const MqttMessageRecordPtr &record, FlushChanges &changes)
{
    m_records->push_front(record);
    ++changes.pushed;
    auto &entry = m_byTopic->findOrInsert(record->topic);
    entry.records.push_front(record);
    m_queueBytes += record->payload.size();
    m_listBytes += record->payload.size();
    if (qsizetype(entry.records.size()) > maxTopicRecords) {
        m_listBytes -= entry.records.back()->payload.size();
        entry.records.pop_back();
    }
    markDirty(entry, changes);
}

void MessagesNotifier::markDirty(TopicMap::Entry &entry, FlushChanges &changes)
{
    if (entry.m_dirtyFlush == changes.serial)
        return;
    entry.m_dirtyFlush = changes.serial;
    entry.m_dirtyIndex = qsizetype(changes.dirty.size());
    changes.dirty.emplace_back(entry.topic, true);
}

void MessagesNotifier::enforceBounds(FlushChanges &changes)
{
    if (!changes.removedAt.isEmpty())
        removeFromQueue(changes.removedAt, changes.pushed);
    while (qsizetype(m_records->size()) > maxRecords) {
        m_queueBytes -= m_records->back()->payload.size();
        m_records->pop_back();
    }
    // The sum counts a record in both the queue and its list twice, so it is never less than what is held.
    const qint64 limit = maxPayloadBytes - std::min(changes.largest, maxPayloadBytes);
    if (m_listBytes + m_queueBytes > limit) {
        for (TopicMap::Entry *entry : enforceByteCap(limit))
            markDirty(*entry, changes);
    }
}

void MessagesNotifier::publishChanges(FlushChanges changes)
{
    QStringList dirtyTopics;
    dirtyTopics.reserve(qsizetype(changes.dirty.size()));
    for (auto &[topic, stillHeld] : changes.dirty) {
        if (stillHeld)
            dirtyTopics.append(std::move(topic));
    }
    if (!dirtyTopics.isEmpty() || changes.structural)
        publish(m_state->bumped(std::move(dirtyTopics), changes.structural));
}

// Drops, in one pass, every queued record of a removed topic that was pushed before the topic's removal.
// The queue's first `pushed` records are this flush's, newest first: the one at index i was push number
// pushed - 1 - i; everything after them is older than any removal of this flush.
void MessagesNotifier::removeFromQueue(const QHash<QString, qsizetype> &removedAt, qsizetype pushed)
{
    auto out = m_records->begin();
    qsizetype index = 0;
    for (auto it = m_records->begin(); it != m_records->end(); ++it, ++index) {
        const auto removed = removedAt.constFind((*it)->topic);
        if (removed != removedAt.cend() && index >= pushed - *removed) {
            m_queueBytes -= (*it)->payload.size();
            continue;
        }
        if (out != it)
            *out = std::move(*it);
        ++out;
    }
    m_records->erase(out, m_records->end());
}

// The records only a topic's list holds are older than everything in the queue (the queue keeps the newest records of
// all): they go first, the oldest by time across topics. Then the queue's records go, oldest first, from the queue and
// from their lists. A topic's newest record stays.
QList<TopicMap::Entry *> MessagesNotifier::enforceByteCap(qint64 limit)
{
    // Each topic's records in the queue are its newest ones: count them, and the bytes of those its list no longer
    // holds.
    QHash<TopicMap::Entry *, qsizetype> queued;
    qint64 held = m_listBytes;
    for (const auto &record : *m_records) {
        TopicMap::Entry *entry = m_byTopic->findEntry(record->topic);
        const qsizetype position = queued[entry]++;
        if (position >= qsizetype(entry->records.size()))
            held += record->payload.size();
    }

    QList<TopicMap::Entry *> shortened;
    const auto shorten = [&](TopicMap::Entry *entry) {
        if (shortened.isEmpty() || shortened.back() != entry)
            shortened.append(entry);
    };

    // Records beyond the queued ones (and beyond the newest) in the lists, oldest first.
    using Candidate = std::pair<qint64, TopicMap::Entry *>; // the time of the list's oldest record
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> oldest;
    const auto keeps = [&](TopicMap::Entry *entry) { return std::max<qsizetype>(queued.value(entry), 1); };
    const auto timeOf = [](const MqttMessageRecordPtr &record) {
        return record->time.isValid() ? record->time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    if (held > limit) {
        for (TopicMap::Entry &entry : *m_byTopic) {
            if (qsizetype(entry.records.size()) > keeps(&entry))
                oldest.emplace(timeOf(entry.records.back()), &entry);
        }
    }
    while (held > limit && !oldest.empty()) {
        TopicMap::Entry *entry = oldest.top().second;
        oldest.pop();
        const qint64 bytes = entry->records.back()->payload.size();
        entry->records.pop_back();
        m_listBytes -= bytes;
        held -= bytes;
        shorten(entry);
        if (qsizetype(entry->records.size()) > keeps(entry))
            oldest.emplace(timeOf(entry->records.back()), entry);
    }
    if (held <= limit)
        return shortened;

    // Every list now holds only queued records (or just its newest): the queue's oldest record of a topic is its list's
    // last, or beyond it.
    std::vector<bool> evicted(m_records->size(), false);
    for (qsizetype i = qsizetype(m_records->size()) - 1; i >= 0 && held > limit; --i) {
        const MqttMessageRecordPtr &record = (*m_records)[std::size_t(i)];
        TopicMap::Entry *entry = m_byTopic->findEntry(record->topic);
        qsizetype &count = queued[entry];
        const qsizetype position = --count;
        if (position == 0)
            continue;
        const qint64 bytes = record->payload.size();
        evicted[std::size_t(i)] = true;
        m_queueBytes -= bytes;
        if (position < qsizetype(entry->records.size())) {
            entry->records.pop_back();
            m_listBytes -= bytes;
            shorten(entry);
        }
        held -= bytes;
    }
    qsizetype index = 0;
    std::erase_if(*m_records, [&](const MqttMessageRecordPtr &) { return evicted[std::size_t(index++)]; });
    return shortened;
}

void MessagesNotifier::countBytes()
{
    m_listBytes = 0;
    for (const auto &entry : *m_byTopic) {
        for (const auto &record : entry.records)
            m_listBytes += record->payload.size();
    }
    m_queueBytes = 0;
    for (const auto &record : *m_records)
        m_queueBytes += record->payload.size();
}

void MessagesNotifier::clear()
{
    replaceCollections(m_state->keptPaths);
}

void MessagesNotifier::resetFor()
{
    replaceCollections(std::make_shared<const KeptPaths>());
}

void MessagesNotifier::replaceCollections(std::shared_ptr<const KeptPaths> keptPaths)
{
    m_flushTimer.stop();
    m_continueTimer.stop();
    m_pending.clear();
    m_pendingBytes = 0;
    m_records = std::make_shared<MessageQueue>();
    m_byTopic = std::make_shared<TopicMap>();
    m_listBytes = 0;
    m_queueBytes = 0;
    publish(MessagesState{m_records, m_byTopic, std::move(keptPaths), m_state->revision + 1, {}, true});
}

QStringList MessagesNotifier::topicsUnder(const QString &path) const
{
    QStringList topics;
    for (const auto &entry : *m_byTopic) {
        if (isAtOrUnder(entry.topic, path))
            topics.append(entry.topic);
    }
    return topics;
}

void MessagesNotifier::deleteSubtree(const QString &path, const QStringList &topics)
{
    const QSet<QString> deleted(topics.cbegin(), topics.cend());
    std::erase_if(m_pending, [&](const MqttMessageRecordPtr &record) { return deleted.contains(record->topic); });

    auto byTopic = std::make_shared<TopicMap>();
    for (const auto &entry : *m_byTopic) {
        if (!deleted.contains(entry.topic))
            byTopic->findOrInsert(entry.topic).records = entry.records;
    }
    auto records = std::make_shared<MessageQueue>();
    std::copy_if(m_records->cbegin(), m_records->cend(), std::back_inserter(*records),
                 [&](const MqttMessageRecordPtr &record) { return !deleted.contains(record->topic); });

    auto keptPaths = std::make_shared<KeptPaths>();
    for (const auto &kept : *m_state->keptPaths) {
        if (!isAtOrUnder(kept, path))
            keptPaths->append(kept);
    }
    if (const auto parent = parentOf(path); parent && !keptPaths->contains(*parent))
        keptPaths->append(*parent);

    m_records = std::move(records);
    m_byTopic = std::move(byTopic);
    countBytes();
    publish(MessagesState{m_records, m_byTopic, std::move(keptPaths), m_state->revision + 1, {}, true});
}

void MessagesNotifier::publish(MessagesState state)
{
    m_state = std::make_shared<const MessagesState>(std::move(state));
    emit changed();
    // A flush changes the queue in place: compare with what was told last.
    if (isEmpty() != m_toldEmpty) {
        m_toldEmpty = isEmpty();
        emit emptyChanged();
    }
}

std::optional<QString> parentOf(const QString &path)
{
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    return path.left(slash);
}
