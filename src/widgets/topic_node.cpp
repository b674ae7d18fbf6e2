#include "widgets/topic_node.h"

namespace detail {

namespace {
constexpr std::size_t kIndexThreshold = 8;
} // namespace

TopicNode::TopicNode(QString name, QString path, TopicNode *parent)
    : name(std::move(name))
    , path(std::move(path))
    , parent(parent)
{
}

TopicNode *TopicNode::child(QStringView segment) const
{
    if (m_index)
        return m_index->value(segment, nullptr);
    for (const auto &c : children) {
        if (c->name == segment)
            return c.get();
    }
    return nullptr;
}

TopicNode *TopicNode::addChild(QString childName, QString childPath)
{
    children.push_back(std::make_unique<TopicNode>(std::move(childName), std::move(childPath), this));
    TopicNode *added = children.back().get();
    if (m_index) {
        m_index->insert(QStringView(added->name), added);
    } else if (children.size() > kIndexThreshold) {
        m_index = std::make_unique<QHash<QStringView, TopicNode *>>();
        m_index->reserve(qsizetype(children.size() * 2));
        for (const auto &c : children)
            m_index->insert(QStringView(c->name), c.get());
    }
    return added;
}

} // namespace detail
