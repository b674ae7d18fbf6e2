#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <algorithm>
#include <iterator>
#include <type_traits>
#include <vector>

// Turns the keys of a list model's rows and the keys of the rows it is to show into row signals that keep
// every surviving row's identity: rows whose key left are removed in blocks, surviving rows out of order are moved
// (neighbours in both orders as one block; the longest increasing run of blocks stays), rows of new keys are inserted
// in blocks. Equal keys pair up in their order. A model makes one for each change, applies it to its rows (naming
// RowSync its friend, so that it may call the begin/end functions), sets what changed in the surviving rows and
// reports those with reportChanged.
class RowSync
{
public:
    template <typename Key>
    RowSync(const std::vector<Key> &before, const std::vector<Key> &after);

    // The key of each row of `list`, by `keyOf(row)`.
    template <typename List, typename KeyOf>
    [[nodiscard]] static auto keysOf(const List &list, KeyOf keyOf)
    {
        std::vector<std::decay_t<decltype(keyOf(*list.begin()))>> keys;
        keys.reserve(std::size_t(list.size()));
        for (const auto &row : list)
            keys.push_back(keyOf(row));
        return keys;
    }

    // Whether the keys are the same in the same order: applying reports nothing.
    [[nodiscard]] bool unchanged() const { return m_unchanged; }
    // The old row that new row `row` continues, or -1 for a row of a new key.
    [[nodiscard]] qsizetype previous(qsizetype row) const { return m_previous[std::size_t(row)]; }
    // The new index of the first surviving row; the new row count when none survives.
    [[nodiscard]] qsizetype firstSurvivor() const;

    // Brings `rows` (a std::vector holding the old rows) to the new order inside the model's begin/end calls; a new
    // row `i` is made by `makeRow(i)`. Surviving rows are kept as they were.
    template <typename Model, typename Rows, typename MakeRow>
    void apply(Model &model, Rows &rows, MakeRow makeRow) const;

    // Reports dataChanged for each surviving row for which `changed(row, previousRow)` gives a role list (nullptr: no
    // change), one signal for each run of neighbouring rows with the same list, the lists in order of first use.
    template <typename Changed>
    void reportChanged(QAbstractItemModel &model, Changed changed) const;
    // Reports dataChanged of `roles` for `rows` (any order), one signal for each run of neighbouring rows.
    static void reportRows(QAbstractItemModel &model, std::vector<int> rows, const QList<int> &roles);

private:
    struct Range {
        qsizetype first;
        qsizetype last;
    };
    // The `size` rows starting at `from` move so that they start at `to`.
    struct Move {
        qsizetype from;
        qsizetype to;
        qsizetype size;

        // Moves the rows in the sequence starting at `begin`.
        template <typename Iterator>
        void rotate(Iterator begin) const
        {
            if (to < from)
                std::rotate(begin + to, begin + from, begin + from + size);
            else
                std::rotate(begin + from, begin + from + size, begin + to + size);
        }
    };

    // Derives the steps from m_previous; the first `head` and the last `tail` rows of both lists are the same.
    void plan(qsizetype oldSize, qsizetype head, qsizetype tail);
    void planMoves(qsizetype first, const std::vector<qsizetype> &targets);

    std::vector<qsizetype> m_previous;
    // Back to front, in the indices of the moment each is applied.
    std::vector<Range> m_removals;
    std::vector<Move> m_moves;
    // Front to back, in new indices.
    std::vector<Range> m_insertions;
    bool m_unchanged = false;
};

template <typename Key>
RowSync::RowSync(const std::vector<Key> &before, const std::vector<Key> &after)
    : m_previous(after.size(), -1)
{
    const auto oldSize = qsizetype(before.size());
    const auto newSize = qsizetype(after.size());
    qsizetype head = 0;
    while (head < oldSize && head < newSize && before[std::size_t(head)] == after[std::size_t(head)])
        ++head;
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head
           && before[std::size_t(oldSize - 1 - tail)] == after[std::size_t(newSize - 1 - tail)])
        ++tail;
    for (qsizetype i = 0; i < head; ++i)
        m_previous[std::size_t(i)] = i;
    for (qsizetype t = 0; t < tail; ++t)
        m_previous[std::size_t(newSize - 1 - t)] = oldSize - 1 - t;

    // Between head and tail: each old row takes the first new row of its key not taken yet.
    const qsizetype newEnd = newSize - tail;
    if (head < oldSize - tail && head < newEnd) {
        QHash<Key, qsizetype> firstFree;
        firstFree.reserve(newEnd - head);
        std::vector<qsizetype> nextSame(std::size_t(newEnd - head), -1);
        for (qsizetype i = newEnd - 1; i >= head; --i) {
            const Key &key = after[std::size_t(i)];
            const auto it = firstFree.find(key);
            if (it == firstFree.end()) {
                firstFree.insert(key, i);
            } else {
                nextSame[std::size_t(i - head)] = *it;
                *it = i;
            }
        }
        for (qsizetype o = head; o < oldSize - tail; ++o) {
            const auto it = firstFree.find(before[std::size_t(o)]);
            if (it == firstFree.end() || *it < 0)
                continue;
            m_previous[std::size_t(*it)] = o;
            *it = nextSame[std::size_t(*it - head)];
        }
    }
    plan(oldSize, head, tail);
}

template <typename Model, typename Rows, typename MakeRow>
void RowSync::apply(Model &model, Rows &rows, MakeRow makeRow) const
{
    for (const Range &removal : m_removals) {
        model.beginRemoveRows({}, int(removal.first), int(removal.last));
        rows.erase(rows.begin() + removal.first, rows.begin() + removal.last + 1);
        model.endRemoveRows();
    }
    for (const Move &move : m_moves) {
        model.beginMoveRows({}, int(move.from), int(move.from + move.size - 1), {},
                            int(move.to < move.from ? move.to : move.to + move.size));
        move.rotate(rows.begin());
        model.endMoveRows();
    }
    // Before each block the rows above it already are the new rows above it.
    for (const Range &insertion : m_insertions) {
        model.beginInsertRows({}, int(insertion.first), int(insertion.last));
        Rows block;
        block.reserve(std::size_t(insertion.last - insertion.first + 1));
        for (qsizetype i = insertion.first; i <= insertion.last; ++i)
            block.push_back(makeRow(i));
        rows.insert(rows.begin() + insertion.first, std::make_move_iterator(block.begin()),
                    std::make_move_iterator(block.end()));
        model.endInsertRows();
    }
}

template <typename Changed>
void RowSync::reportChanged(QAbstractItemModel &model, Changed changed) const
{
    std::vector<std::pair<const QList<int> *, std::vector<int>>> groups;
    for (qsizetype row = 0; row < qsizetype(m_previous.size()); ++row) {
        const qsizetype before = m_previous[std::size_t(row)];
        const QList<int> *roles = before >= 0 ? changed(row, before) : nullptr;
        if (!roles)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [roles](const auto &g) { return g.first == roles; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {roles, {}});
        group->second.push_back(int(row));
    }
    for (auto &[roles, rows] : groups)
        reportRows(model, std::move(rows), *roles);
}
