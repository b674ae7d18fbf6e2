/*
 * Decides for each snapshot whether the cached topic tree stays as it is, is updated in place or
 * is rebuilt. It stays when the revision, filter and kept paths all match. It is updated through
 * applyDelta when the snapshot is exactly the next revision, with no structural change and the
 * same filter and kept paths. Otherwise the stored topics are filtered and a new tree is built.
 * While a filter is set, each topic's lower-cased form is cached so later matches reuse it.
 */
#include "widgets/topic_tree_cache.h"

#include "providers/topic_filter_notifier.h"

TopicTreeCache::Update TopicTreeCache::treeFor(const MessagesState &snapshot, const QString &filter)
{
    Update update;
    const bool sameKept = snapshot.keptPaths == m_keptPaths;
    if (m_tree.root && snapshot.revision == m_revision && filter == m_filter && sameKept)
        return update;

    // dirtyTopics only describes what changed since the revision before, so a skipped revision (5
    // arriving after 3) cannot be applied as a delta and falls through to a rebuild.
    if (m_tree.root && filter == m_filter && !snapshot.structuralChange && snapshot.revision == m_revision + 1
        && sameKept) {
        update.change = Change::updated;
        if (filter.isEmpty()) {
            update.delta = detail::applyDelta(m_tree, *snapshot.byTopic, snapshot.dirtyTopics, snapshot.revision);
        } else {
            update.delta = detail::applyDelta(m_tree, *snapshot.byTopic, snapshot.dirtyTopics, snapshot.revision,
                                              [this](const QString &topic) { return matches(topic); });
        }
        m_revision = snapshot.revision;
        return update;
    }

    m_filter = filter;
    // Lower-cased topics carry over to the rebuilt tree; those of topics no longer stored go.
    IncrementalHash<QString, QString> lowerCase;
    if (!filter.isEmpty())
        lowerCase.reserve(snapshot.byTopic->size());
    std::vector<const TopicMap::Entry *> topics;
    topics.reserve(std::size_t(snapshot.byTopic->size()));
    for (const TopicMap::Entry &entry : *snapshot.byTopic) {
        if (!filter.isEmpty()) {
            // Topics lowered for the previous tree are reused, so only topics seen for the first
            // time pay for toLower.
            const QString *known = m_lowerCase.find(entry.topic);
            const QString lower = known ? *known : entry.topic.toLower();
            lowerCase.insert(entry.topic, lower);
            if (!TopicFilterNotifier::matchesLowerCase(lower, filter))
                continue;
        }
        topics.push_back(&entry);
    }
    m_lowerCase = std::move(lowerCase);
    update.change = Change::rebuilt;
    // The replaced tree goes to the caller, whose rows may still point at its nodes.
    update.previous = std::exchange(m_tree, detail::buildTree(topics, *snapshot.keptPaths));
    m_revision = snapshot.revision;
    m_keptPaths = snapshot.keptPaths;
    return update;
}

bool TopicTreeCache::matches(const QString &topic)
{
    const QString *known = m_lowerCase.find(topic);
    // A topic first seen in a delta is lowered and remembered here, so the next rebuild finds it
    // in m_lowerCase.
    return TopicFilterNotifier::matchesLowerCase(known ? *known : m_lowerCase.insert(topic, topic.toLower()),
                                                 m_filter);
}
