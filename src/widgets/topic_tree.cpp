#include "widgets/topic_tree.h"

#include <algorithm>

namespace detail {

qint64 recordTime(const MqttMessageRecord &record)
{
    return record.time.isValid() ? record.time.toMSecsSinceEpoch() : TopicNode::kNoTime;
}

TopicNode *ensurePath(TopicNode &root, const QString &topic, std::vector<TopicNode *> *walked, TopicNode **created)
{
    TopicNode *node = &root;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = topic.indexOf(u'/', start);
        const bool last = end < 0;
        if (last)
            end = topic.size();
        const QStringView segment = QStringView(topic).mid(start, end - start);
        TopicNode *next = node->child(segment);
        if (!next) {
            next = node->addChild(segment.toString(), last ? topic : topic.left(end));
            if (created && !*created)
                *created = next;
        }
        if (walked)
            walked->push_back(next);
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
        if (!node || end == path.size())
            return const_cast<TopicNode *>(node);
        start = end + 1;
    }
}

std::unique_ptr<TopicNode> buildTree(std::vector<const TopicMap::Entry *> topics, const KeptPaths &keptPaths)
{
    auto root = std::make_unique<TopicNode>(QString(), QString());
    std::sort(topics.begin(), topics.end(),
              [](const TopicMap::Entry *a, const TopicMap::Entry *b) { return a->topic < b->topic; });
    for (const TopicMap::Entry *entry : topics) {
        TopicNode *node = ensurePath(*root, entry->topic);
        if (!entry->records.empty()) {
            node->latest = entry->records.front();
            node->ownCount = int(entry->records.size());
        }
    }
    for (const QString &path : keptPaths) {
        if (!path.isEmpty())
            ensurePath(*root, path);
    }
    aggregate(*root);
    return root;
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

TreeDelta applyDelta(TopicNode &root, const TopicMap &topics, const QStringList &dirtyTopics, qint64 revision)
{
    TreeDelta delta;
    std::vector<TopicNode *> walked;
    auto touch = [&](TopicNode *node) {
        if (node->stamp != revision) {
            node->stamp = revision;
            delta.touched.push_back(node);
        }
    };
    for (const QString &topic : dirtyTopics) {
        const TopicRecords *records = topics.find(topic);
        if (!records || records->empty())
            continue;
        walked.clear();
        TopicNode *created = nullptr;
        TopicNode *leaf = ensurePath(root, topic, &walked, &created);
        if (created)
            delta.created.push_back(created);
        const bool hadRecord = bool(leaf->latest);
        const int countChange = int(records->size()) - leaf->ownCount;
        leaf->latest = records->front();
        leaf->ownCount = int(records->size());
        const qint64 time = recordTime(*leaf->latest);
        walked.push_back(&root);
        for (TopicNode *node : walked) {
            node->topicCount += hadRecord ? 0 : 1;
            node->messageCount += countChange;
            node->latestTime = std::max(node->latestTime, time);
            touch(node);
        }
    }
    return delta;
}

void flatten(TopicNode &node, int depth, const QSet<QString> &expanded, std::vector<FlatNode> &out)
{
    for (const auto &child : node.children) {
        out.push_back(FlatNode{child.get(), depth});
        if (!child->children.empty() && expanded.contains(child->path))
            flatten(*child, depth + 1, expanded, out);
    }
}

} // namespace detail
