#pragma once

#include "services/mqtt_message_record.h"

#include "utils/incremental_hash.h"

#include <QString>
#include <QList>
#include <list>

// One topic's records, newest first. A list that grows at its front: a topic of one record costs one
// small block.
using TopicRecords = QList<MqttMessageRecordPtr>;

// The store's per-topic index: topic → its records, iterated in the order in which the topics were first
// inserted. Lookup, insertion and removal of a topic are O(1); removal keeps the order of the others.
class TopicMap
{
public:
    struct Entry {
        explicit Entry(const QString &topic)
            : topic(topic)
        {
        }

        QString topic;
        TopicRecords records;

    private:
        friend class MessagesNotifier;
        // The store's bookkeeping: the flush that last marked this topic dirty, and where.
        quint64 m_dirtyFlush = 0;
        qsizetype m_dirtyIndex = 0;
    };
    using const_iterator = std::list<Entry>::const_iterator;
    using iterator = std::list<Entry>::iterator;

    TopicMap() = default;
    TopicMap(const TopicMap &) = delete;
    TopicMap &operator=(const TopicMap &) = delete;

    [[nodiscard]] qsizetype size() const { return m_index.size(); }
    [[nodiscard]] bool isEmpty() const { return m_index.isEmpty(); }
    [[nodiscard]] bool contains(const QString &topic) const { return m_index.contains(topic); }
    // The topic's records, or nullptr when the map does not hold the topic.
    [[nodiscard]] const TopicRecords *find(const QString &topic) const;
    [[nodiscard]] const_iterator begin() const { return m_entries.cbegin(); }
    [[nodiscard]] const_iterator end() const { return m_entries.cend(); }
    [[nodiscard]] iterator begin() { return m_entries.begin(); }
    [[nodiscard]] iterator end() { return m_entries.end(); }

    // The topic's entry; a new topic is appended after all others with an empty list.
    Entry &findOrInsert(const QString &topic);
    [[nodiscard]] Entry *findEntry(const QString &topic);
    // Returns whether the topic was present.
    bool remove(const QString &topic);

private:
    std::list<Entry> m_entries;
    IncrementalHash<QString, std::list<Entry>::iterator> m_index;
};
