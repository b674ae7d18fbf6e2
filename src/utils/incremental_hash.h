#pragma once

#include <QHash>
#include <utility>

// A hash map that grows without a pause. A plain QHash moves all its entries to a table twice the size at the
// insertion that fills it, which for the topic indexes of a flood of new topics holds the GUI thread for tens of
// milliseconds. This one starts the larger table at that point and moves a few of the old table's entries on each
// later insertion; lookups look in both until the old table is empty.
template <typename Key, typename T>
class IncrementalHash
{
public:
    IncrementalHash() = default;
    // Values handed out by find() stay writable only while no other map shares the tables.
    IncrementalHash(const IncrementalHash &) = delete;
    IncrementalHash &operator=(const IncrementalHash &) = delete;
    IncrementalHash(IncrementalHash &&) noexcept = default;
    IncrementalHash &operator=(IncrementalHash &&) noexcept = default;

    [[nodiscard]] qsizetype size() const { return m_table.size() + m_previous.size(); }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }

    // Sizes the table for `count` entries at once: for a map built in one go.
    void reserve(qsizetype count)
    {
        finishMoving();
        m_table.reserve(count);
    }

    // The value held for `key`, or nullptr.
    [[nodiscard]] const T *find(const Key &key) const
    {
        if (const auto it = m_table.constFind(key); it != m_table.cend())
            return &*it;
        if (m_previous.isEmpty())
            return nullptr;
        const auto it = m_previous.constFind(key);
        return it == m_previous.cend() ? nullptr : &*it;
    }
    [[nodiscard]] T *find(const Key &key) { return const_cast<T *>(std::as_const(*this).find(key)); }
    [[nodiscard]] bool contains(const Key &key) const { return find(key) != nullptr; }
    [[nodiscard]] T value(const Key &key, const T &fallback = T()) const
    {
        const T *held = find(key);
        return held ? *held : fallback;
    }

    // Sets the value of `key`, adding the key when the map does not hold it.
    T &insert(const Key &key, T value)
    {
        if (T *held = find(key)) {
            *held = std::move(value);
            return *held;
        }
        moveSome();
        if (m_previous.isEmpty() && m_table.size() >= kFirstIncrementalSize && m_table.size() >= m_table.capacity())
            startGrowing();
        return *m_table.insert(key, std::move(value));
    }

    // Returns whether the map held `key`.
    bool remove(const Key &key)
    {
        if (m_table.remove(key))
            return true;
        if (m_previous.isEmpty() || !m_previous.remove(key))
            return false;
        // Removing may have shifted the entry under the cursor: start again from the first one left.
        m_next = m_previous.begin();
        releaseIfMoved();
        return true;
    }

    void clear()
    {
        m_table.clear();
        m_previous = {};
    }

private:
    // Below this size a table grows at once: moving its entries costs less than a millisecond.
    static constexpr qsizetype kFirstIncrementalSize = 4096;
    // The new table holds twice what the old one did when growing starts, so moving more than one entry per
    // insertion empties the old table long before the new one fills.
    static constexpr int kMovesPerInsert = 4;

    using Table = QHash<Key, T>;

    void startGrowing()
    {
        m_previous = std::exchange(m_table, Table());
        m_table.reserve(2 * m_previous.size());
        m_next = m_previous.begin();
    }

    void moveSome(qsizetype count = kMovesPerInsert)
    {
        for (qsizetype moved = 0; moved < count && !m_previous.isEmpty(); ++moved) {
            m_table.insert(m_next.key(), std::move(m_next.value()));
            m_next = m_previous.erase(m_next);
        }
        releaseIfMoved();
    }

    void finishMoving() { moveSome(m_previous.size()); }

    void releaseIfMoved()
    {
        // An emptied QHash keeps its buckets; a fresh one holds none.
        if (m_previous.isEmpty())
            m_previous = Table();
    }

    Table m_table;
    // While growing: the entries not yet moved to m_table, and the next one to move.
    Table m_previous;
    typename Table::iterator m_next;
};
