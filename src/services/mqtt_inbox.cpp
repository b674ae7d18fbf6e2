#include "services/mqtt_inbox.h"

#include <QDateTime>
#include <algorithm>

MqttInbox::CallGuard::CallGuard(MqttInbox &inbox)
    : m_inbox(inbox)
{
    std::lock_guard lock(m_inbox.m_mutex);
    ++m_inbox.m_openCalls;
    m_inbox.m_taken.notify_all();
}

MqttInbox::CallGuard::~CallGuard()
{
    std::lock_guard lock(m_inbox.m_mutex);
    --m_inbox.m_openCalls;
}

MqttInbox::MqttInbox(MqttInboxLimits limits)
    : m_limits(limits)
{
}

void MqttInbox::setWake(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

namespace {
constexpr qsizetype kSpentBytes = qsizetype(1) << 20;
} // namespace

int MqttInbox::deliver(void *inbox, char *topicName, int topicLength, MQTTAsync_message *message)
{
    static_cast<MqttInbox *>(inbox)->addArrival(MqttArrival::take(topicName, topicLength, message));
    return 1;
}

void MqttInbox::addArrival(MqttArrival arrival)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qsizetype bytes = qsizetype(arrival.topic.size()) + arrival.payload.size();
    // Freed when this returns, after the lock is released.
    std::vector<MqttArrival> spent;
    std::unique_lock lock(m_mutex);
    spent.swap(m_spent);
    m_spentBytes = 0;
    m_taken.wait(lock, [&] { return m_closed || m_openCalls > 0 || !full(bytes); });
    if (m_closed)
        return;
    append({std::move(arrival), now, {}}, bytes);
}

static qsizetype ownBytes(const MqttMessageRecord &record)
{
    return record.topic.size() * qsizetype(sizeof(QChar)) + record.payload.size();
}

void MqttInbox::addOwn(MqttMessageRecordPtr record)
{
    const qsizetype bytes = ownBytes(*record);
    std::lock_guard lock(m_mutex);
    if (!m_closed)
        append({{}, 0, std::move(record)}, bytes);
}

void MqttInbox::withdrawOwn(const MqttMessageRecordPtr &record)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry &entry) { return entry.own == record; });
    if (found == m_entries.end())
        return;
    m_entries.erase(found);
    m_bytes -= ownBytes(*record);
    m_taken.notify_all();
}

std::vector<MqttInbox::Entry> MqttInbox::take()
{
    std::vector<Entry> taken;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_entries);
        m_bytes = 0;
    }
    m_taken.notify_all();
    return taken;
}

void MqttInbox::giveBack(std::vector<Entry> entries)
{
    std::vector<MqttArrival> spent;
    spent.reserve(entries.size());
    qsizetype bytes = 0;
    for (Entry &entry : entries) {
        if (entry.own)
            continue;
        const qsizetype size = entry.arrival.payload.size();
        if (bytes + size > kSpentBytes)
            continue;
        bytes += size;
        spent.push_back(std::move(entry.arrival));
    }
    entries.clear();
    std::lock_guard lock(m_mutex);
    if (m_closed || m_spentBytes + bytes > kSpentBytes)
        return;
    m_spentBytes += bytes;
    if (m_spent.empty())
        m_spent.swap(spent);
    else
        m_spent.insert(m_spent.end(), std::make_move_iterator(spent.begin()), std::make_move_iterator(spent.end()));
}

void MqttInbox::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_wake = nullptr;
        m_entries.clear();
        m_bytes = 0;
        m_spent.clear();
        m_spentBytes = 0;
    }
    m_taken.notify_all();
}

qsizetype MqttInbox::peakRecords() const
{
    std::lock_guard lock(m_mutex);
    return m_peakRecords;
}

qsizetype MqttInbox::peakBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_peakBytes;
}

void MqttInbox::append(Entry entry, qsizetype bytes)
{
    const bool wasEmpty = m_entries.empty();
    m_entries.push_back(std::move(entry));
    m_bytes += bytes;
    m_peakRecords = std::max(m_peakRecords, qsizetype(m_entries.size()));
    m_peakBytes = std::max(m_peakBytes, m_bytes);
    if (wasEmpty && m_wake)
        m_wake();
}

// An empty inbox always lets one entry in, however large, so that a message above the byte bound gets through.
bool MqttInbox::full(qsizetype incoming) const
{
    return !m_entries.empty()
        && (qsizetype(m_entries.size()) >= m_limits.records || m_bytes + incoming > m_limits.bytes);
}
