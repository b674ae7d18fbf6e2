/*
 * Builds and updates the topic tree. buildTree makes a full tree from the topics, sorted, plus the
 * kept paths, then aggregate fills in the counts and newest times bottom-up. applyDelta instead
 * updates only the dirty topics' leaves and their ancestors, stamping each changed node with the
 * revision so it is listed once. flatten turns the tree into visible rows for an expansion state.
 * ensurePath and findNode walk slash-separated segments: the first creates missing nodes, and the
 * second returns null at the first missing one.
 */
#include "widgets/topic_tree.h"

#include <algorithm>
#include <optional>

namespace detail {

qint64 recordTime(const MqttMessageRecord &record)
{
    // kNoTime is the smallest qint64, so std::max in the aggregates passes over a record without a
    // valid time.
    return record.time.isValid() ? record.time.toMSecsSinceEpoch() : TopicNode::kNoTime;
}

TopicNode *ensurePath(TopicNode &root, const QString &topic, TopicNode **created)
{
    TopicNode *node = &root;
    qsizetype start = 0;
    for (;;) {
        // For "a/b", the segments are [0,1) and [2,3). An empty segment, as in "a//b", becomes a
        // node with an empty name.
        qsizetype end = topic.indexOf(u'/', start);
        const bool last = end < 0;
        if (last)
            end = topic.size();
        const QStringView segment = QStringView(topic).mid(start, end - start);
        TopicNode *next = node->child(segment);
        if (!next) {
            next = node->addChild(topic, qint32(start), qint32(end));
            // Only the highest new node is reported; every other node created for this topic lies
            // in its subtree.
            if (created && !*created)
                *created = next;
        }
        node = next;
        if (last)
            return node;
        start = end + 1;
    }
}

TopicNode *findNode(const TopicNode &root, const QString &path)
{
    const TopicNode *node = &root;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        node = node->child(QStringView(path).mid(start, end - start));
        // The walk returns as soon as a segment is missing or the last segment has been looked up.
        if (!node || end == path.size())
            return const_cast<TopicNode *>(node);
        start = end + 1;
    }
}

TopicTree buildTree(const std::vector<const TopicMap::Entry *> &topics, const KeptPaths &keptPaths)
{
    TopicTree tree{std::make_unique<TopicNode>(), {}};
    TopicNode &root = *tree.root;
    tree.topics.reserve(qsizetype(topics.size()));
    // Sorting views of the topics, not the entries, keeps each comparison to one indirection.
    std::vector<std::pair<QStringView, const TopicMap::Entry *>> sorted;
    sorted.reserve(topics.size());
    for (const TopicMap::Entry *entry : topics)
        sorted.emplace_back(QStringView(entry->topic), entry);
    // Views compare by UTF-16 code unit, so "a/b" sorts before "ab". Adding topics in this order
    // makes siblings follow the smallest topic below them.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &item : sorted) {
        const TopicMap::Entry *entry = item.second;
        TopicNode *node = ensurePath(root, entry->topic);
        // Only nodes that hold records enter tree.topics and get a latest record.
        if (!entry->records.empty()) {
            node->latest = entry->records.front();
            node->ownCount = int(entry->records.size());
            tree.topics.insert(entry->topic, node);
        }
    }
    for (const QString &path : keptPaths) {
        // An empty path would create an empty-named child of the root. Kept paths come after the
        // topics, so their new nodes follow the siblings made for topics.
        if (!path.isEmpty())
            ensurePath(root, path);
    }
    aggregate(root);
    return tree;
}

void aggregate(TopicNode &node)
{
    // Breadth-first order puts every node before its descendants, so walking it backwards aggregates
    // children before their parent.
    std::vector<TopicNode *> order{&node};
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (const auto &child : order[i]->children)
            order.push_back(child.get());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TopicNode &n = **it;
        // Each value is rebuilt from ownCount and latest, so running this again gives the same
        // result.
        n.messageCount = n.ownCount;
        n.topicCount = n.latest ? 1 : 0;
        n.latestTime = n.latest ? recordTime(*n.latest) : TopicNode::kNoTime;
        for (const auto &child : n.children) {
            n.messageCount += child->messageCount;
            n.topicCount += child->topicCount;
            n.latestTime = std::max(n.latestTime, child->latestTime);
        }
    }
}

namespace {

// The smallest topic in the subtree of `node`, in a tree ordered as a full build orders it (children by the
// smallest topic below them, those with none last); nothing when the subtree holds no topic.
std::optional<QStringView> firstTopic(const TopicNode *node)
{
    for (;;) {
        if (node->latest)
            return node->path();
        if (node->children.empty())
            return std::nullopt;
        node = node->children.front().get();
    }
}

// Moves `node`, whose subtree now starts with `topic`, in front of the first sibling whose subtree starts
// with a greater topic or holds none. Its siblings before it are in order.
void placeAmongSiblings(TopicNode *node, QStringView topic)
{
    auto &siblings = node->parent->children;
    // Searching from the end finds a freshly appended child at once.
    const auto at = std::find_if(siblings.rbegin(), siblings.rend(), [node](const auto &s) { return s.get() == node; });
    const auto index = std::ptrdiff_t(siblings.rend() - at) - 1;
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = index;
    // This binary search relies on the siblings before the node being ordered, with those holding
    // no topic last. For example, with siblings [a, c, none, X] and X holding topic b, it ends
    // with low = 1 and yields [a, X, c, none].
    while (low < high) {
        const std::ptrdiff_t middle = (low + high) / 2;
        const auto first = firstTopic(siblings[std::size_t(middle)].get());
        if (!first || topic < *first)
            high = middle;
        else
            low = middle + 1;
    }
    // The rotation keeps the other siblings in their relative order.
    if (low < index)
        std::rotate(siblings.begin() + low, siblings.begin() + index, siblings.begin() + index + 1);
}

} // namespace

TreeDelta applyDelta(TopicTree &tree, const TopicMap &topics, const QStringList &dirtyTopics, qint64 revision,
                     const std::function<bool(const QString &topic)> &accepts)
{
    TreeDelta delta;
    for (const QString &topic : dirtyTopics) {
        const TopicRecords *records = topics.find(topic);
        // Topics with no records, or rejected by accepts, leave the tree as it is.
        if (!records || records->empty() || (accepts && !accepts(topic)))
            continue;
        TopicNode *leaf = tree.topics.value(topic);
        if (!leaf) {
            TopicNode *created = nullptr;
            leaf = ensurePath(*tree.root, topic, &created);
            if (created)
                delta.created.push_back(created);
            tree.topics.insert(topic, leaf);
        }
        delta.records.push_back(leaf);
        const bool hadRecord = bool(leaf->latest);
        delta.newTopics = delta.newTopics || !hadRecord;
        // This is taken before ownCount is overwritten.
        const int countChange = int(records->size()) - leaf->ownCount;
        leaf->latest = records->front();
        leaf->ownCount = int(records->size());
        // The walk goes from the leaf up, so each ancestor in turn takes its place among its own
        // siblings.
        if (accepts && !hadRecord) {
            for (TopicNode *node = leaf; node->parent; node = node->parent)
                placeAmongSiblings(node, topic);
        }
        const qint64 time = recordTime(*leaf->latest);
        // The leaf's ancestors are exactly the nodes a walk from the root would pass, the root included.
        for (TopicNode *node = leaf; node; node = node->parent) {
            node->topicCount += hadRecord ? 0 : 1;
            node->messageCount += countChange;
            node->latestTime = std::max(node->latestTime, time);
            // Ancestors shared by several dirty topics enter touched once per revision.
            if (node->stamp != revision) {
                node->stamp = revision;
                delta.touched.push_back(node);
            }
        }
    }
    return delta;
}

// This is a depth-first pre-order walk of the children of `node`, not of `node` itself. For a root
// with a (expanded, with child b) and c, it gives a at depth 0, b at depth 1, then c at depth 0.
void flatten(TopicNode &node, int depth, const IsExpanded &isExpanded, std::vector<FlatNode> &out)
{
    for (const auto &child : node.children) {
        // isExpanded is not asked for childless nodes, and they are never marked expanded.
        const bool expanded = !child->children.empty() && isExpanded(*child);
        out.push_back(FlatNode{child.get(), depth, expanded});
        if (expanded)
            flatten(*child, depth + 1, isExpanded, out);
    }
}

} // namespace detail
