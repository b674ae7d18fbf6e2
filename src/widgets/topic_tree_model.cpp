/*
 * Turns the cached topic tree into the rows of a flat list model and keeps them in step with
 * snapshots, the search filter, expansion and selection. refresh asks the cache for the tree. It
 * then either relayouts, reflattening the tree and diffing the old and new rows by path through
 * RowSync, or, when no rows appear, reports dataChanged on the touched rows where they stand.
 * Expansion comes from m_expanded or, during a search, from m_searchExpansion plus the rule that
 * nodes above a match are open. Each shown node's row field is kept equal to its index in m_rows,
 * and isShown checks this before the index is trusted.
 */
#include "widgets/topic_tree_model.h"

#include "widgets/row_sync.h"
#include "widgets/source_binding.h"

#include <QDateTime>
#include <algorithm>

namespace {
// How long after an expansion the rows below it still report UnrollRole as true.
constexpr qint64 kUnrollWindowMs = 300;
// More than a row of the widest window can show.
constexpr qsizetype kPreviewChars = 240;

const QList<int> kSelectionRoles{TopicTreeModel::SelectedRole};
const QList<int> kExpansionRoles{TopicTreeModel::ExpandedRole};
// What a change in a node's subtree alters; only rows whose own record changed (the list after) recompute the preview.
const QList<int> kAggregateRoles{TopicTreeModel::HasChildrenRole, TopicTreeModel::TopicCountRole,
                                 TopicTreeModel::MessageCountRole, TopicTreeModel::LatestTimeRole};
// A changed own record also changes the node's counts and latest time, so the record roles include
// every aggregate role.
const QList<int> kRecordRoles = kAggregateRoles
    + QList<int>{TopicTreeModel::HasOwnRecordRole, TopicTreeModel::RetainRole, TopicTreeModel::QosRole,
                 TopicTreeModel::PreviewRole};

// After a full build: which of the row's values differ from what the replaced node showed.
const QList<int> *changedValues(const detail::TopicNode &previous, const detail::TopicNode &next)
{
    // A node whose newest record differs needs every value recomputed, the preview included;
    // otherwise only a difference in counts, time or having children matters.
    if (previous.latest != next.latest)
        return &kRecordRoles;
    if (previous.topicCount != next.topicCount || previous.messageCount != next.messageCount
        || previous.latestTime != next.latestTime || previous.children.empty() != next.children.empty())
        return &kAggregateRoles;
    return nullptr;
}
} // namespace

TopicTreeModel::TopicTreeModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // The count property follows every change in the number of rows.
    connect(this, &QAbstractItemModel::rowsInserted, this, &TopicTreeModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TopicTreeModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &TopicTreeModel::countChanged);
}

TopicTreeModel::~TopicTreeModel() = default;

int TopicTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible parent has rows; the list itself is flat.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TopicTreeModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of other models and indexes with a parent, so the row is within m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const detail::FlatNode &row = m_rows[std::size_t(index.row())];
    const detail::TopicNode &node = *row.node;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return node.name().toString();
    case PathRole:
        return node.path().toString();
    case DepthRole:
        return row.depth;
    case HasChildrenRole:
        return !node.children.empty();
    case ExpandedRole:
        return row.expanded;
    case SelectedRole:
        // A null selection matches no row.
        return !m_selectedPath.isNull() && node.path() == m_selectedPath;
    case HasOwnRecordRole:
        return bool(node.latest);
    case TopicCountRole:
        return node.topicCount;
    case MessageCountRole:
        return node.messageCount;
    case LatestTimeRole:
        // A node without a valid time reports an invalid QVariant rather than a date.
        return node.latestTime == detail::TopicNode::kNoTime
            ? QVariant()
            : QVariant(QDateTime::fromMSecsSinceEpoch(node.latestTime));
    case RetainRole:
        return node.latest && node.latest->retain;
    case QosRole:
        return node.latest ? QVariant(node.latest->qos) : QVariant();
    case PreviewRole: {
        if (!node.latest)
            return QString();
        const BoundedText preview = payloadPreview(node.latest->payload, m_previewFormat, kPreviewChars);
        // When the preview was cut at kPreviewChars, an ellipsis marks the cut.
        return preview.cut ? preview.text + u'\u2026' : preview.text;
    }
    case UnrollRole:
        // Only strict descendants of the path expanded last qualify. With "a/b" expanded, "a/b/c"
        // passes, "a/bc" fails the slash check and "a/b" itself fails the length check. Each also
        // has to fall within kUnrollWindowMs of that expansion.
        return !m_lastExpanded.isNull() && node.path().size() > m_lastExpanded.size()
            && node.path().startsWith(m_lastExpanded) && node.path()[m_lastExpanded.size()] == u'/'
            && m_sinceLastExpansion.isValid() && m_sinceLastExpansion.elapsed() < kUnrollWindowMs;
    default:
        return {};
    }
}

QHash<int, QByteArray> TopicTreeModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {PathRole, "path"},
        {DepthRole, "depth"},
        {HasChildrenRole, "hasChildren"},
        {ExpandedRole, "expanded"},
        {SelectedRole, "selected"},
        {HasOwnRecordRole, "hasOwnRecord"},
        {TopicCountRole, "topicCount"},
        {MessageCountRole, "messageCount"},
        {LatestTimeRole, "latestTime"},
        {RetainRole, "retain"},
        {QosRole, "qos"},
        {PreviewRole, "preview"},
        {UnrollRole, "unroll"},
    };
}

void TopicTreeModel::setMessages(MessagesNotifier *messages)
{
    // When bindSource reports no change, nothing is emitted or refreshed.
    if (!bindSource(m_messages, messages, &MessagesNotifier::changed, this, &TopicTreeModel::refresh))
        return;
    emit messagesChanged();
    refresh();
}

void TopicTreeModel::setTopicFilter(TopicFilterNotifier *topicFilter)
{
    if (!bindSource(m_topicFilter, topicFilter, &TopicFilterNotifier::valueChanged, this, &TopicTreeModel::refresh))
        return;
    emit topicFilterChanged();
    refresh();
}

void TopicTreeModel::setSelectedPath(const QString &path)
{
    // QString equality treats null and empty as equal, so nullness is compared too; going from no
    // selection to an empty path counts as a change.
    if (path == m_selectedPath && path.isNull() == m_selectedPath.isNull())
        return;
    // The rows of the old and the new selection; a path with no row gives -1 and is dropped before
    // reporting.
    std::vector<int> rows{m_selectedPath.isNull() ? -1 : rowOf(m_selectedPath), path.isNull() ? -1 : rowOf(path)};
    m_selectedPath = path;
    rows.erase(std::remove(rows.begin(), rows.end(), -1), rows.end());
    RowSync::reportRows(*this, std::move(rows), kSelectionRoles);
    emit selectedPathChanged();
}

void TopicTreeModel::setPreviewFormat(int format)
{
    // Out-of-range values are clamped; anything above binary's value becomes binary, anything
    // below raw's becomes raw.
    const auto next = DisplayFormat(std::clamp(format, int(DisplayFormat::raw), int(DisplayFormat::binary)));
    if (next == m_previewFormat)
        return;
    m_previewFormat = next;
    // With no rows, index(0) would be invalid, so nothing is reported.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {PreviewRole});
    emit previewFormatChanged();
}

int TopicTreeModel::rootTopicCount() const
{
    return m_cache.root() ? m_cache.root()->topicCount : 0;
}

int TopicTreeModel::rootMessageCount() const
{
    return m_cache.root() ? m_cache.root()->messageCount : 0;
}

bool TopicTreeModel::isExpanded(const QString &path) const
{
    return isOpen(path, m_cache.root() ? detail::findNode(*m_cache.root(), path) : nullptr);
}

bool TopicTreeModel::isOpen(const QString &path, const detail::TopicNode *node) const
{
    if (searching()) {
        // A choice the user made during this search wins. Otherwise a node is open when its
        // topicCount is more than its own record accounts for: a node with its own record and
        // topicCount 2 has a topic below it.
        if (const auto choice = m_searchExpansion.constFind(path); choice != m_searchExpansion.constEnd())
            return *choice;
        // In a filtered tree every topic matches: a node with a topic below it is on the way to a match.
        if (node && node->topicCount > (node->latest ? 1 : 0))
            return true;
    }
    // Outside a search, and for search nodes with no choice and no topic below, the user's own
    // expansion decides.
    return m_expanded.contains(path);
}

void TopicTreeModel::setExpanded(const QString &path, bool expanded)
{
    // Compared against the effective state, so asking to open a node the search already shows open
    // stores no choice.
    if (expanded == isExpanded(path))
        return;
    if (searching())
        m_searchExpansion.insert(path, expanded);
    else if (expanded)
        m_expanded.insert(path);
    else
        m_expanded.remove(path);
    // Rows that appear under a just-expanded path play the unroll; collapsing ends that window at
    // once.
    if (expanded) {
        m_lastExpanded = path;
        m_sinceLastExpansion.start();
    } else {
        m_lastExpanded = QString();
        m_sinceLastExpansion.invalidate();
    }
    // Only the expansion of rows changes, which the relayout reports by itself.
    relayout([](const detail::TopicNode &, const detail::TopicNode &) -> const QList<int> * { return nullptr; });
}

void TopicTreeModel::tap(const QString &path)
{
    setSelectedPath(path);
    const detail::TopicNode *node = m_cache.root() ? detail::findNode(*m_cache.root(), path) : nullptr;
    // Only nodes with children toggle, and they toggle from their effective state, search
    // expansion included.
    if (node && !node->children.empty())
        setExpanded(path, !isOpen(path, node));
}

void TopicTreeModel::refresh()
{
    // The filter is recorded even without a messages source, so filterChanged still fires.
    const QString filter = m_topicFilter ? TopicFilterNotifier::normalized(m_topicFilter->value()) : QString();
    if (filter != m_filter) {
        m_filter = filter;
        // What the user expanded or collapsed during a search ends with it.
        if (m_filter.isEmpty())
            m_searchExpansion.clear();
        emit filterChanged();
    }
    if (!m_messages)
        return;

    const std::shared_ptr<const MessagesState> snapshot = m_messages->value();
    TopicTreeCache::Update update = m_cache.treeFor(*snapshot, m_filter);
    switch (update.change) {
    case TopicTreeCache::Change::none:
        return;
    case TopicTreeCache::Change::updated: {
        const qint64 revision = snapshot->revision;
        // During a search a topic new to the tree expands the nodes on its way.
        const bool rowsAppear = (searching() && update.delta.newTopics)
            || std::any_of(update.delta.created.begin(), update.delta.created.end(),
                           [this](const detail::TopicNode *created) {
                               // A created node adds rows when its parent is the root, whose
                               // children are top-level rows, or when its parent is shown and
                               // open.
                               const detail::TopicNode *parent = created->parent;
                               return parent == m_cache.root()
                                   || (isShown(parent) && isOpen(parent->path().toString(), parent));
                           });
        // The nodes whose newest record changed, as a set for quick lookup per row.
        const QSet<const detail::TopicNode *> records(update.delta.records.begin(), update.delta.records.end());
        if (rowsAppear) {
            // Only nodes stamped with this revision changed values; those with a new record also
            // recompute the preview.
            relayout([revision, &records](const detail::TopicNode &, const detail::TopicNode &next) {
                if (next.stamp != revision)
                    return static_cast<const QList<int> *>(nullptr);
                return records.contains(&next) ? &kRecordRoles : &kAggregateRoles;
            });
        } else {
            // No rows appear, so every row stays at its index. Each touched node that is shown is
            // reported at its current row, and touched nodes that are not shown are skipped.
            std::vector<int> aggregateRows;
            std::vector<int> recordRows;
            for (const detail::TopicNode *node : update.delta.touched) {
                if (isShown(node))
                    (records.contains(node) ? recordRows : aggregateRows).push_back(node->row);
            }
            RowSync::reportRows(*this, std::move(aggregateRows), kAggregateRoles);
            RowSync::reportRows(*this, std::move(recordRows), kRecordRoles);
        }
        break;
    }
    case TopicTreeCache::Change::rebuilt:
        // update.previous keeps the replaced nodes alive while the rows still point at them.
        relayout(changedValues);
        break;
    }
    // Emitted after both an update and a rebuild, since either can change the root's counts.
    emit rootChanged();
}

void TopicTreeModel::relayout(const RowChanged &changed)
{
    // Flattens the current tree into a new row list, using the same open rule as isExpanded.
    std::vector<detail::FlatNode> next;
    next.reserve(m_rows.size());
    if (m_cache.root()) {
        detail::flatten(
            *m_cache.root(), 0,
            [this](const detail::TopicNode &node) { return isOpen(node.path().toString(), &node); }, next);
    }

    // Rows keep their identity by path. The nodes of both lists stay alive until the relayout ends.
    const std::vector<detail::FlatNode> before = m_rows;
    const auto pathOf = [](const detail::FlatNode &row) { return row.node->path(); };
    // Rows are matched between the old and new lists by path, so a rebuilt node takes over the row
    // of the replaced node with the same path.
    const RowSync sync(RowSync::keysOf(m_rows, pathOf), RowSync::keysOf(next, pathOf));

    const bool rearranges = !sync.unchanged();
    if (rearranges)
        emit rearranging();
    sync.apply(*this, m_rows, [&next](qsizetype i) { return next[std::size_t(i)]; });
    m_rows = std::move(next);
    // Each shown node learns its index, which isShown and the in-place reporting in refresh rely
    // on. Nodes that left the rows keep a stale index that isShown rejects.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].node->row = int(i);
    // Each kept row is judged between the node it showed before and the one it shows now; they
    // differ only after a rebuild.
    sync.reportChanged(*this, [&](qsizetype row, qsizetype previous) {
        return changed(*before[std::size_t(previous)].node, *m_rows[std::size_t(row)].node);
    });
    // A kept row whose expanded flag flipped is reported separately, since the changed callback
    // sees only the nodes.
    std::vector<int> turned;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const qsizetype previous = sync.previous(qsizetype(row));
        if (previous >= 0 && before[std::size_t(previous)].expanded != m_rows[row].expanded)
            turned.push_back(int(row));
    }
    RowSync::reportRows(*this, std::move(turned), kExpansionRoles);
    if (rearranges)
        emit rearranged();
}

bool TopicTreeModel::isShown(const detail::TopicNode *node) const
{
    // A node's row may be stale or out of range after the node left the rows; it counts as shown
    // only when the row at that index holds this very node.
    return node->row >= 0 && std::size_t(node->row) < m_rows.size() && m_rows[std::size_t(node->row)].node == node;
}

int TopicTreeModel::rowOf(const QString &path) const
{
    if (!m_cache.root())
        return -1;
    const detail::TopicNode *node = detail::findNode(*m_cache.root(), path);
    return node && isShown(node) ? node->row : -1;
}

const detail::TopicNode *TopicTreeModel::nodeAt(int row) const
{
    return row >= 0 && std::size_t(row) < m_rows.size() ? m_rows[std::size_t(row)].node : nullptr;
}

QString TopicTreeModel::pathAt(int row) const
{
    const detail::TopicNode *node = nodeAt(row);
    return node ? node->path().toString() : QString();
}

bool TopicTreeModel::hasChildrenAt(int row) const
{
    const detail::TopicNode *node = nodeAt(row);
    return node && !node->children.empty();
}

bool TopicTreeModel::isExpandedAt(int row) const
{
    return nodeAt(row) && m_rows[std::size_t(row)].expanded;
}

int TopicTreeModel::parentRow(int row) const
{
    if (!nodeAt(row))
        return -1;
    const int depth = m_rows[std::size_t(row)].depth;
    // Scans upward for the nearest shallower row: with depths 0, 1, 2, 1, row 3's parent is row 0
    // and row 2's is row 1.
    for (int i = row - 1; i >= 0; --i) {
        if (m_rows[std::size_t(i)].depth < depth)
            return i;
    }
    return -1;
}
