#pragma once

// The algorithms of the topic tree: full build, aggregation, incremental update and flattening.
// TopicTreeCache decides which of them a snapshot needs; TopicTreeModel shows the result.

#include "providers/messages_state.h"
#include "utils/incremental_hash.h"
#include "widgets/topic_node.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace detail {

// What an incremental update changed.
struct TreeDelta {
    // Every node whose values changed, each once, the root included; each is stamped with the revision.
    std::vector<TopicNode *> touched;
    // The first node created on the path of each topic that was new to the tree.
    std::vector<TopicNode *> created;
    // The node of each topic whose newest record changed.
    std::vector<TopicNode *> records;
    // Some topic had its first record in the tree.
    bool newTopics = false;
};

// A built tree: its root, and the node of every topic that has had a record in it, so that an update
// of a known topic goes straight to its node instead of walking the segments from the root.
struct TopicTree {
    std::unique_ptr<TopicNode> root;
    IncrementalHash<QString, TopicNode *> topics;
};

// Milliseconds since the epoch of a record's time; TopicNode::kNoTime for an invalid time.
[[nodiscard]] qint64 recordTime(const MqttMessageRecord &record);

// Finds or creates the nodes of `topic` below `root` and returns the last one; the first node created,
// if any, is put in `created`.
TopicNode *ensurePath(TopicNode &root, const QString &topic, TopicNode **created = nullptr);
// The node of `path`, or nullptr when the tree has none.
[[nodiscard]] TopicNode *findNode(const TopicNode &root, const QString &path);

// A new tree of `topics` (sorted here by plain string comparison) and the kept paths, aggregated.
[[nodiscard]] TopicTree buildTree(const std::vector<const TopicMap::Entry *> &topics, const KeptPaths &keptPaths);
// Computes topicCount, messageCount and latestTime of `node` and everything below it.
void aggregate(TopicNode &node);
// Updates the tree in place for topics that gained records; never removes nodes or lowers counts. Without
// `accepts`, a topic new to the tree is appended after its new node's siblings. With it, topics it rejects
// are left out, and a new topic takes the place a full build gives it (its ancestors move among their
// siblings where it comes first in their subtree).
TreeDelta applyDelta(TopicTree &tree, const TopicMap &topics, const QStringList &dirtyTopics, qint64 revision,
                     const std::function<bool(const QString &topic)> &accepts = {});
// Whether a node's children are shown.
using IsExpanded = std::function<bool(const TopicNode &node)>;
// Appends the visible descendants of `node` to `out`, descending into children that have children and are expanded.
void flatten(TopicNode &node, int depth, const IsExpanded &isExpanded, std::vector<FlatNode> &out);

} // namespace detail
