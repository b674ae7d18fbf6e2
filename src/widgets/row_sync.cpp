#include "widgets/row_sync.h"

#include <cstdint>
#include <numeric>

qsizetype RowSync::firstSurvivor() const
{
    const auto it = std::find_if(m_previous.begin(), m_previous.end(), [](qsizetype before) { return before >= 0; });
    return qsizetype(it - m_previous.begin());
}

void RowSync::reportRows(QAbstractItemModel &model, std::vector<int> rows, const QList<int> &roles)
{
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        emit model.dataChanged(model.index(rows[i], 0), model.index(rows[j], 0), roles);
        i = j + 1;
    }
}

void RowSync::plan(qsizetype oldSize, qsizetype head, qsizetype tail)
{
    const auto newSize = qsizetype(m_previous.size());
    m_unchanged = head == oldSize && head == newSize;
    const qsizetype oldEnd = oldSize - tail;
    const qsizetype newEnd = newSize - tail;

    // The new index of each old row between head and tail, -1 for a row that goes.
    std::vector<qsizetype> next(std::size_t(oldEnd - head), -1);
    for (qsizetype i = head; i < newEnd; ++i) {
        if (const qsizetype before = m_previous[std::size_t(i)]; before >= 0)
            next[std::size_t(before - head)] = i;
    }
    const auto goes = [&](qsizetype o) { return next[std::size_t(o - head)] < 0; };

    // Removing back to front keeps the indices of the blocks still to go.
    for (qsizetype o = oldEnd; o > head;) {
        if (!goes(o - 1)) {
            --o;
            continue;
        }
        const qsizetype last = o - 1;
        while (o > head && goes(o - 1))
            --o;
        m_removals.push_back(Range{o, last});
    }

    std::vector<qsizetype> targets;
    bool reordered = false;
    for (const qsizetype target : next) {
        if (target < 0)
            continue;
        reordered = reordered || (!targets.empty() && target < targets.back());
        targets.push_back(target);
    }
    if (reordered)
        planMoves(head, targets);

    for (qsizetype i = head; i < newEnd;) {
        if (m_previous[std::size_t(i)] >= 0) {
            ++i;
            continue;
        }
        const qsizetype first = i;
        while (i < newEnd && m_previous[std::size_t(i)] < 0)
            ++i;
        m_insertions.push_back(Range{first, i - 1});
    }
}

// The rows from `first` on are the survivors between head and tail once the removals are done, `targets` their new
// indices in the same order. Rows that are neighbours in both orders (a node with its visible descendants) move as one
// block; the increasing run of blocks with the most rows stays, every other block moves right behind the row that
// precedes it in the new order.
void RowSync::planMoves(qsizetype first, const std::vector<qsizetype> &targets)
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

    // The increasing run of blocks with the most rows stays: before[b] is the block ahead of b in the best such run
    // ending with b, found with a Fenwick tree of prefix maxima over the blocks' order by rank.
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
    for (std::size_t b = 0; b < blockCount; ++b) {
        if (!stays[b])
            moving.push_back(b);
    }
    std::sort(moving.begin(), moving.end(),
              [&](std::size_t a, std::size_t b) { return blocks[a].rank < blocks[b].rank; });

    // Ranks in the current order, moved along with the rows.
    std::vector<std::size_t> current = rank;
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
        Move{from, to, size}.rotate(current.begin());
        m_moves.push_back(Move{first + from, first + to, size});
    }
}
