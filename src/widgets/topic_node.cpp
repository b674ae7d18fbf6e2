/*
 * Child lookup and insertion for topic tree nodes. Children stay in a vector in insertion order.
 * Once a node has more than kIndexThreshold children, a hash from segment to child is built and
 * then kept up to date on each add.
 */
#include "widgets/topic_node.h"

namespace detail {

namespace {
constexpr std::size_t kIndexThreshold = 8;
} // namespace

TopicNode::TopicNode()
    : parent(nullptr)
{
}

TopicNode::TopicNode(const QString &topic, qint32 nameStart, qint32 nameEnd, TopicNode *parent)
    : parent(parent)
    , m_topic(topic)
    , m_nameStart(nameStart)
    , m_nameEnd(nameEnd)
{
}

TopicNode *TopicNode::child(QStringView segment) const
{
    if (m_index)
        return m_index->value(segment, nullptr);
    for (const auto &c : children) {
        if (c->name() == segment)
            return c.get();
    }
    return nullptr;
}

TopicNode *TopicNode::addChild(const QString &topic, qint32 nameStart, qint32 nameEnd)
{
    children.push_back(std::make_unique<TopicNode>(topic, nameStart, nameEnd, this));
    TopicNode *added = children.back().get();
    if (m_index) {
        m_index->insert(added->name(), added);
    } else if (children.size() > kIndexThreshold) {
        // The index is filled from all the children at once, with room for twice their count. Its
        // QStringView keys point into the topic strings that the child nodes hold.
        m_index = std::make_unique<IncrementalHash<QStringView, TopicNode *>>();
        m_index->reserve(qsizetype(children.size() * 2));
        for (const auto &c : children)
            m_index->insert(c->name(), c.get());
    }
    return added;
}

} // namespace detail
