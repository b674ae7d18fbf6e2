#pragma once

#include "services/mqtt_message_record.h"

#include "utils/incremental_hash.h"

#include <QString>
#include <QStringView>
#include <limits>
#include <memory>
#include <vector>

namespace detail {

// One node of the topic tree: a path segment with its own newest record and the aggregates of its
// subtree. Children keep the order in which they were added; lookup by segment is constant time.
// A node keeps no text of its own: its path is the head of the topic that created it, which it shares,
// so a deep topic costs its text once, not once per level.
struct TopicNode {
    static constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();

    // The root: no segment, an empty path.
    TopicNode();
    // The segment [nameStart, nameEnd) of `topic`; the path is the topic's text up to nameEnd.
    TopicNode(const QString &topic, qint32 nameStart, qint32 nameEnd, TopicNode *parent);
    TopicNode(const TopicNode &) = delete;
    TopicNode &operator=(const TopicNode &) = delete;

    [[nodiscard]] QStringView name() const { return QStringView(m_topic).sliced(m_nameStart, m_nameEnd - m_nameStart); }
    [[nodiscard]] QStringView path() const { return QStringView(m_topic).first(m_nameEnd); }

    TopicNode *parent;
    std::vector<std::unique_ptr<TopicNode>> children;
    MqttMessageRecordPtr latest;
    int ownCount = 0;
    int topicCount = 0;
    int messageCount = 0;
    // Milliseconds since the epoch of the newest record in the subtree; kNoTime when there is none.
    qint64 latestTime = kNoTime;
    // The snapshot revision of the last incremental update that changed this node (-1 when none did).
    qint64 stamp = -1;
    // Where the row model last showed this node; only a hint, checked against the rows before use.
    int row = -1;

    [[nodiscard]] TopicNode *child(QStringView segment) const;
    // Appends the child for the segment [nameStart, nameEnd) of `topic`; the caller makes sure no child has
    // that name yet.
    TopicNode *addChild(const QString &topic, qint32 nameStart, qint32 nameEnd);

private:
    QString m_topic;
    qint32 m_nameStart = 0;
    qint32 m_nameEnd = 0;
    // Built once a node has enough children that scanning them costs more than hashing.
    std::unique_ptr<IncrementalHash<QStringView, TopicNode *>> m_index;
};

// One visible row of the flattened tree.
struct FlatNode {
    TopicNode *node;
    int depth;
    // Whether its children follow it: it has some and they are shown.
    bool expanded = false;
};

} // namespace detail
