#pragma once

#include "providers/messages_state.h"
#include "utils/incremental_hash.h"
#include "widgets/topic_tree.h"

#include <QString>
#include <memory>

// The topic tree of one tree view, cached between snapshots: updated along the paths of the dirty topics
// when a snapshot only adds messages to the one before it, rebuilt otherwise.
class TopicTreeCache
{
public:
    enum class Change { none, updated, rebuilt };

    // What treeFor did to the cached tree.
    struct Update {
        Change change = Change::none;
        // For `updated`: the nodes changed and created.
        detail::TreeDelta delta;
        // For `rebuilt`: the tree that was replaced (none on the first build), alive until the caller drops it.
        detail::TopicTree previous;
    };

    // Makes the cached tree the one to show for `snapshot` and the normalized `filter`.
    Update treeFor(const MessagesState &snapshot, const QString &filter);

    // The cached tree; nullptr before the first treeFor.
    [[nodiscard]] detail::TopicNode *root() const { return m_tree.root.get(); }
    [[nodiscard]] qint64 revision() const { return m_revision; }

private:
    detail::TopicTree m_tree;
    qint64 m_revision = -1;
    QString m_filter;
    // Held, not only compared, so that a freed set's address cannot pass for the one the tree was built with.
    std::shared_ptr<const KeptPaths> m_keptPaths;
    // While a filter is set: each stored topic lower-cased, so that a flush compares only what it brings.
    IncrementalHash<QString, QString> m_lowerCase;

    [[nodiscard]] bool matches(const QString &topic);
};
