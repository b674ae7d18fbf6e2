#include "widgets/topic_tree_model.h"

#include <QDateTime>
#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {
constexpr qint64 kUnrollWindowMs = 300;
// More than a row of the widest window can show.
constexpr qsizetype kPreviewChars = 240;

const QList<int> kSelectionRoles{TopicTreeModel::SelectedRole};
const QList<int> kExpansionRoles{TopicTreeModel::ExpandedRole};
// What a change in a node's subtree alters; only rows whose own record changed (the list after) recompute the preview.
const QList<int> kAggregateRoles{TopicTreeModel::HasChildrenRole, TopicTreeModel::TopicCountRole,
                                 TopicTreeModel::MessageCountRole, TopicTreeModel::LatestTimeRole};
const QList<int> kRecordRoles = kAggregateRoles
    + QList<int>{TopicTreeModel::HasOwnRecordRole, TopicTreeModel::RetainRole, TopicTreeModel::QosRole,
                 TopicTreeModel::PreviewRole};

// After a full build: which of the row's values differ from what the replaced node showed.
const QList<int> *changedValues(const detail::TopicNode &previous, const detail::TopicNode &next)
{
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
    connect(this, &QAbstractItemModel::rowsInserted, this, &TopicTreeModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TopicTreeModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &TopicTreeModel::countChanged);
}

TopicTreeModel::~TopicTreeModel() = default;

int TopicTreeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TopicTreeModel::data(const QModelIndex &index, int role) const
{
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
        return m_expanded.contains(node.path().toString());
    case SelectedRole:
        return !m_selectedPath.isNull() && node.path() == m_selectedPath;
    case HasOwnRecordRole:
        return bool(node.latest);
    case TopicCountRole:
        return node.topicCount;
    case MessageCountRole:
        return node.messageCount;
    case LatestTimeRole:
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
        return preview.cut ? preview.text + u'\u2026' : preview.text;
    }
    case UnrollRole:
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
    if (messages == m_messages)
        return;
    if (m_messages)
        disconnect(m_messages, nullptr, this, nullptr);
    m_messages = messages;
    if (m_messages)
        connect(m_messages, &MessagesNotifier::changed, this, &TopicTreeModel::refresh);
    emit messagesChanged();
    refresh();
}

void TopicTreeModel::setTopicFilter(TopicFilterNotifier *topicFilter)
{
    if (topicFilter == m_topicFilter)
        return;
    if (m_topicFilter)
        disconnect(m_topicFilter, nullptr, this, nullptr);
    m_topicFilter = topicFilter;
    if (m_topicFilter)
        connect(m_topicFilter, &TopicFilterNotifier::valueChanged, this, &TopicTreeModel::refresh);
    emit topicFilterChanged();
    refresh();
}

void TopicTreeModel::setSelectedPath(const QString &path)
{
    if (path == m_selectedPath && path.isNull() == m_selectedPath.isNull())
        return;
    std::vector<int> rows{m_selectedPath.isNull() ? -1 : rowOf(m_selectedPath), path.isNull() ? -1 : rowOf(path)};
    m_selectedPath = path;
    rows.erase(std::remove(rows.begin(), rows.end(), -1), rows.end());
    reportRows(std::move(rows), kSelectionRoles);
    emit selectedPathChanged();
}

void TopicTreeModel::setPreviewFormat(int format)
{
    const auto next = DisplayFormat(std::clamp(format, int(DisplayFormat::raw), int(DisplayFormat::binary)));
    if (next == m_previewFormat)
        return;
    m_previewFormat = next;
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

void TopicTreeModel::setExpanded(const QString &path, bool expanded)
{
    if (expanded == m_expanded.contains(path))
        return;
    if (expanded) {
        m_expanded.insert(path);
        m_lastExpanded = path;
        m_sinceLastExpansion.start();
    } else {
        m_expanded.remove(path);
        m_lastExpanded = QString();
        m_sinceLastExpansion.invalidate();
    }
    relayout([&path](const detail::TopicNode &, const detail::TopicNode &next) {
        return next.path() == path ? &kExpansionRoles : nullptr;
    });
}

void TopicTreeModel::tap(const QString &path)
{
    setSelectedPath(path);
    const detail::TopicNode *node = m_cache.root() ? detail::findNode(*m_cache.root(), path) : nullptr;
    if (node && !node->children.empty())
        setExpanded(path, !m_expanded.contains(path));
}

void TopicTreeModel::refresh()
{
    const QString filter = m_topicFilter ? TopicFilterNotifier::normalized(m_topicFilter->value()) : QString();
    if (filter != m_filter) {
        m_filter = filter;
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
        const bool rowsAppear = std::any_of(
            update.delta.created.begin(), update.delta.created.end(), [this](const detail::TopicNode *created) {
                const detail::TopicNode *parent = created->parent;
                return parent == m_cache.root() || (isShown(parent) && m_expanded.contains(parent->path().toString()));
            });
        const QSet<const detail::TopicNode *> records(update.delta.records.begin(), update.delta.records.end());
        if (rowsAppear) {
            relayout([revision, &records](const detail::TopicNode &, const detail::TopicNode &next) {
                if (next.stamp != revision)
                    return static_cast<const QList<int> *>(nullptr);
                return records.contains(&next) ? &kRecordRoles : &kAggregateRoles;
            });
        } else {
            std::vector<int> aggregateRows;
            std::vector<int> recordRows;
            for (const detail::TopicNode *node : update.delta.touched) {
                if (isShown(node))
                    (records.contains(node) ? recordRows : aggregateRows).push_back(node->row);
            }
            reportRows(std::move(aggregateRows), kAggregateRoles);
            reportRows(std::move(recordRows), kRecordRoles);
        }
        break;
    }
    case TopicTreeCache::Change::rebuilt:
        // update.previous keeps the replaced nodes alive while the rows still point at them.
        relayout(changedValues);
        break;
    }
    emit rootChanged();
}

void TopicTreeModel::relayout(const RowChanged &changed)
{
    std::vector<detail::FlatNode> next;
    next.reserve(m_rows.size());
    if (m_cache.root())
        detail::flatten(*m_cache.root(), 0, m_expanded, next);

    // Rows keep their identity by path. Skip the common head and tail, then match the rest in one pass.
    const std::size_t oldSize = m_rows.size();
    const std::size_t newSize = next.size();
    auto samePath = [&](std::size_t o, std::size_t n) { return m_rows[o].node->path() == next[n].node->path(); };
    std::size_t head = 0;
    while (head < oldSize && head < newSize && samePath(head, head))
        ++head;
    std::size_t tail = 0;
    while (tail < oldSize - head && tail < newSize - head && samePath(oldSize - 1 - tail, newSize - 1 - tail))
        ++tail;
    const bool rearranges = head < oldSize || head < newSize;
    if (rearranges)
        emit rearranging();

    // previous[i]: the node that showed next[i]'s path before, or nullptr for a new row.
    std::vector<const detail::TopicNode *> previous(newSize, nullptr);
    for (std::size_t i = 0; i < head; ++i)
        previous[i] = m_rows[i].node;
    for (std::size_t t = 0; t < tail; ++t)
        previous[newSize - 1 - t] = m_rows[oldSize - 1 - t].node;

    const std::size_t oldEnd = oldSize - tail;
    const std::size_t newEnd = newSize - tail;
    std::vector<bool> survives(oldEnd - head, false);
    // The new index of each surviving row, in the old order; whether it is out of order.
    std::vector<std::size_t> targets;
    bool reordered = false;
    if (head < oldEnd && head < newEnd) {
        // Views into the topics of the old and the new nodes, both alive until the relayout ends.
        QHash<QStringView, std::size_t> newIndex;
        newIndex.reserve(qsizetype(newEnd - head));
        for (std::size_t i = head; i < newEnd; ++i)
            newIndex.insert(next[i].node->path(), i);
        std::size_t lastMatch = 0;
        for (std::size_t o = head; o < oldEnd; ++o) {
            const auto it = newIndex.constFind(m_rows[o].node->path());
            if (it == newIndex.constEnd())
                continue;
            reordered = reordered || *it < lastMatch;
            lastMatch = *it;
            previous[*it] = m_rows[o].node;
            survives[o - head] = true;
            targets.push_back(*it);
        }
    }

    // Remove blocks back to front so that earlier indices stay valid, then insert front to back: before
    // each insertion the rows above it already equal the new rows above it.
    for (std::size_t o = oldEnd; o > head;) {
        if (survives[o - 1 - head]) {
            --o;
            continue;
        }
        const std::size_t end = o;
        while (o > head && !survives[o - 1 - head])
            --o;
        beginRemoveRows({}, int(o), int(end - 1));
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(o), m_rows.begin() + std::ptrdiff_t(end));
        endRemoveRows();
    }
    if (reordered)
        moveRows(head, targets);
    for (std::size_t i = head; i < newEnd;) {
        if (previous[i]) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < newEnd && !previous[i])
            ++i;
        beginInsertRows({}, int(start), int(i - 1));
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(start), next.begin() + std::ptrdiff_t(start),
                      next.begin() + std::ptrdiff_t(i));
        endInsertRows();
    }

    m_rows = std::move(next);
    // Rows by the role list they report, in the order of the lists.
    std::vector<std::pair<const QList<int> *, std::vector<int>>> changedRows;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        detail::TopicNode &node = *m_rows[i].node;
        node.row = int(i);
        const QList<int> *roles = previous[i] ? changed(*previous[i], node) : nullptr;
        if (!roles)
            continue;
        auto group =
            std::find_if(changedRows.begin(), changedRows.end(), [roles](const auto &g) { return g.first == roles; });
        if (group == changedRows.end())
            group = changedRows.insert(changedRows.end(), {roles, {}});
        group->second.push_back(int(i));
    }
    for (auto &[roles, rows] : changedRows)
        reportRows(std::move(rows), *roles);
    if (rearranges)
        emit rearranged();
}

// The rows from `first` on are the survivors of a relayout, `targets` their new indices in the same order. Rows that
// are neighbours in both orders (a node with its visible descendants) move as one block; the longest increasing run of
// blocks stays, every other block moves right behind the row that precedes it in the new order.
void TopicTreeModel::moveRows(std::size_t first, const std::vector<std::size_t> &targets)
{
    const std::size_t count = targets.size();
    // rank[k]: the place of the row at first + k among the survivors in the new order.
    std::vector<std::size_t> byTarget(count);
    std::iota(byTarget.begin(), byTarget.end(), std::size_t(0));
    std::sort(byTarget.begin(), byTarget.end(), [&](std::size_t a, std::size_t b) { return targets[a] < targets[b]; });
    std::vector<std::size_t> rank(count);
    for (std::size_t r = 0; r < count; ++r)
        rank[byTarget[r]] = r;

    struct Block {
        std::size_t rank; // of its first row
        std::size_t size;
    };
    std::vector<Block> blocks;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && rank[k] == rank[k - 1] + 1)
            ++blocks.back().size;
        else
            blocks.push_back(Block{rank[k], 1});
    }

    // The increasing run of blocks with the most rows stays: best[b] is the most rows of such a run ending with block
    // b, found with a Fenwick tree of prefix maxima over the blocks' order by rank.
    const std::size_t blockCount = blocks.size();
    std::vector<std::size_t> byRank(blockCount);
    std::iota(byRank.begin(), byRank.end(), std::size_t(0));
    std::sort(byRank.begin(), byRank.end(),
              [&](std::size_t x, std::size_t y) { return blocks[x].rank < blocks[y].rank; });
    std::vector<std::size_t> order(blockCount);
    for (std::size_t i = 0; i < blockCount; ++i)
        order[byRank[i]] = i;
    std::vector<std::pair<std::size_t, std::size_t>> fenwick(blockCount + 1, {0, SIZE_MAX}); // (rows, block)
    std::vector<std::size_t> before(blockCount, SIZE_MAX);
    std::pair<std::size_t, std::size_t> longest{0, SIZE_MAX};
    for (std::size_t b = 0; b < blockCount; ++b) {
        std::pair<std::size_t, std::size_t> prefix{0, SIZE_MAX};
        for (std::size_t i = order[b]; i > 0; i &= i - 1)
            prefix = std::max(prefix, fenwick[i]);
        before[b] = prefix.second;
        const std::pair<std::size_t, std::size_t> run{prefix.first + blocks[b].size, b};
        for (std::size_t i = order[b] + 1; i <= blockCount; i += i & (~i + 1))
            fenwick[i] = std::max(fenwick[i], run);
        longest = std::max(longest, run);
    }
    std::vector<bool> stays(blockCount, false);
    for (std::size_t b = longest.second; b != SIZE_MAX; b = before[b])
        stays[b] = true;

    std::vector<std::size_t> moving;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (!stays[b])
            moving.push_back(b);
    }
    std::sort(moving.begin(), moving.end(),
              [&](std::size_t a, std::size_t b) { return blocks[a].rank < blocks[b].rank; });

    // Ranks in the current order, moved along with the rows.
    std::vector<std::size_t> current = rank;
    const auto offset = std::ptrdiff_t(first);
    for (const std::size_t b : moving) {
        const Block &block = blocks[b];
        const auto size = std::ptrdiff_t(block.size);
        const auto from = std::find(current.begin(), current.end(), block.rank) - current.begin();
        std::ptrdiff_t to = 0;
        if (block.rank > 0) {
            const auto predecessor = std::find(current.begin(), current.end(), block.rank - 1) - current.begin();
            to = predecessor < from ? predecessor + 1 : predecessor + 1 - size;
        }
        if (to == from)
            continue;
        beginMoveRows({}, int(offset + from), int(offset + from + size - 1), {},
                      int(offset + (to < from ? to : to + size)));
        const auto rotate = [&](auto begin) {
            if (to < from)
                std::rotate(begin + to, begin + from, begin + from + size);
            else
                std::rotate(begin + from, begin + from + size, begin + to + size);
        };
        rotate(current.begin());
        rotate(m_rows.begin() + offset);
        endMoveRows();
    }
}

void TopicTreeModel::reportRows(std::vector<int> rows, const QList<int> &roles)
{
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        emit dataChanged(index(rows[i]), index(rows[j]), roles);
        i = j + 1;
    }
}

bool TopicTreeModel::isShown(const detail::TopicNode *node) const
{
    return node->row >= 0 && std::size_t(node->row) < m_rows.size() && m_rows[std::size_t(node->row)].node == node;
}

int TopicTreeModel::rowOf(const QString &path) const
{
    if (!m_cache.root())
        return -1;
    const detail::TopicNode *node = detail::findNode(*m_cache.root(), path);
    return node && isShown(node) ? node->row : -1;
}
