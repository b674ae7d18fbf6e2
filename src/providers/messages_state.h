#pragma once

#include "providers/topic_map.h"
#include "services/mqtt_message_record.h"

#include <QStringList>
#include <deque>
#include <memory>

// Every stored record, newest first.
using MessageQueue = std::deque<MqttMessageRecordPtr>;
// Paths the topic tree shows even with no record at or under them; ordered, without duplicates.
using KeptPaths = QStringList;

// One snapshot of the message store. A flush changes `records` and `byTopic` in place and publishes a new
// snapshot referring to the same two collections, so earlier snapshots see the change too: consumers tell
// snapshots apart by `revision`, `dirtyTopics`, `structuralChange` and the snapshot's identity, never by
// comparing the collections. Clearing, resetting and deleting a subtree build fresh collections.
struct MessagesState {
    std::shared_ptr<const MessageQueue> records; // at most 5000 after each flush
    std::shared_ptr<const TopicMap> byTopic;     // at most 200 records per topic; a key only while non-empty
    std::shared_ptr<const KeptPaths> keptPaths;
    qint64 revision = 0;
    // Topics whose lists received records in the flush that made this snapshot, in the order they first did.
    QStringList dirtyTopics;
    // True when topics were removed or the collections replaced; false when dirtyTopics tells the change.
    bool structuralChange = true;

    // The same collections, the revision plus one and the given change information.
    [[nodiscard]] MessagesState bumped(QStringList dirtyTopics = {}, bool structuralChange = false) const;
};
