#include "widgets/topic_tree_cache.h"

#include "providers/topic_filter_notifier.h"

TopicTreeCache::Update TopicTreeCache::treeFor(const MessagesState &snapshot, const QString &filter)
{
    Update update;
    const bool sameKept = snapshot.keptPaths == m_keptPaths;
    if (m_tree.root && snapshot.revision == m_revision && filter == m_filter && sameKept)
        return update;

    if (m_tree.root && filter.isEmpty() && m_filter.isEmpty() && !snapshot.structuralChange
        && snapshot.revision == m_revision + 1 && sameKept) {
        update.change = Change::updated;
        update.delta = detail::applyDelta(m_tree, *snapshot.byTopic, snapshot.dirtyTopics, snapshot.revision);
        m_revision = snapshot.revision;
        return update;
    }

    std::vector<const TopicMap::Entry *> topics;
    topics.reserve(std::size_t(snapshot.byTopic->size()));
    for (const TopicMap::Entry &entry : *snapshot.byTopic) {
        if (TopicFilterNotifier::matches(entry.topic, filter))
            topics.push_back(&entry);
    }
    update.change = Change::rebuilt;
    update.previous = std::exchange(m_tree, detail::buildTree(topics, *snapshot.keptPaths));
    m_revision = snapshot.revision;
    m_filter = filter;
    m_keptPaths = snapshot.keptPaths;
    return update;
}
