/*
 * Keeps the panel's rows as a vector of rows, each holding a shared record pointer and the time it
 * entered, and keeps that vector in step with a messages source and a topic filter. Store flushes
 * arrive in onStoreChanged, which either brings the rows up to date through update or, while held,
 * only prunes and counts them in hold. Filter, latest-mode and hold changes also go through
 * update, which collects what should be shown and lets RowSync turn the difference into row
 * insertions and removals. Only setMessages resets, through reload. Text roles are formatted on
 * each read, so format and line changes are announced with dataChanged over all rows.
 */
#include "widgets/message_list_model.h"

#include "widgets/row_sync.h"
#include "widgets/source_binding.h"

#include <algorithm>

namespace {
// Longer than the entrance, so that a delegate made a frame late still plays it.
constexpr qint64 kEnteringMs = 300;
// More arrivals than this in one flush come in plainly: a burst of cards all revealing at once would fill the view
// with slivers and show no message at all.
constexpr qsizetype kMostEnteringAtOnce = 5;
// The roles that depend on format and maxLines, and the only ones that setFormat and setMaxLines
// report as changed.
const QList<int> kTextRoles{MessageListModel::TextRole, MessageListModel::TextCutRole};
} // namespace

// The default limit is the store's own record limit; the protected constructor lets a derived
// model choose another.
MessageListModel::MessageListModel(QObject *parent)
    : MessageListModel(MessagesNotifier::maxRecords, parent)
{
}

MessageListModel::MessageListModel(qsizetype limit, QObject *parent)
    : QAbstractListModel(parent)
    , m_limit(limit)
{
    // Entry times and the EnteringRole check both read this one clock, so they share its origin.
    m_clock.start();
    // count has no setter of its own: it is announced through these three signals each time the
    // rows are inserted, removed or reset.
    connect(this, &QAbstractItemModel::rowsInserted, this, &MessageListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MessageListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &MessageListModel::countChanged);
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and child indices, so the row access below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    const MqttMessageRecord &record = *row.record;
    switch (role) {
    case Qt::DisplayRole:
    case TopicRole:
        return record.topic;
    case PayloadRole:
        return record.payload;
    case PayloadSizeRole:
        return record.payload.size();
    case QosRole:
        return record.qos;
    case RetainRole:
        return record.retain;
    case TimeRole:
        // A record without a valid time gives an empty value rather than a wrong epoch number.
        return record.time.isValid() ? QVariant(record.time.toMSecsSinceEpoch()) : QVariant();
    case TimeTextRole:
        return record.time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    case OutgoingRole:
        return record.outgoing;
    case TextRole:
        // Computed on every read and never cached; the character bound grows with the line count,
        // so 12 lines allow 12 × 256 = 3072 characters.
        return formatPayloadLines(record.payload, m_format, m_maxLines, qsizetype(m_maxLines) * charsPerLine).text;
    case TextCutRole:
        return formatPayloadLines(record.payload, m_format, m_maxLines, qsizetype(m_maxLines) * charsPerLine).cut;
    case EnteringRole:
        // Goes false only as time passes and no signal announces it: a row stamped at 1000 ms
        // reads true at 1250 and false from 1300 on; rows stamped -1 never enter.
        return row.enteredAt >= 0 && m_clock.elapsed() - row.enteredAt < kEnteringMs;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {TopicRole, "topic"},   {PayloadRole, "payload"}, {PayloadSizeRole, "payloadSize"}, {QosRole, "qos"},
        {RetainRole, "retain"}, {TimeRole, "time"},       {TimeTextRole, "timeText"},       {OutgoingRole, "outgoing"},
        {TextRole, "text"},     {TextCutRole, "textCut"}, {EnteringRole, "entering"},
    };
}

void MessageListModel::setMessages(MessagesNotifier *messages)
{
    // When bindSource reports no change, nothing is announced or reloaded.
    if (!bindSource(m_messages, messages, &MessagesNotifier::changed, this, &MessageListModel::onStoreChanged))
        return;
    emit messagesChanged();
    // A new source is shown through a reset rather than a diff, so none of its rows enter.
    reload();
}

void MessageListModel::setTopicFilter(TopicFilterNotifier *topicFilter)
{
    if (!bindSource(m_topicFilter, topicFilter, &TopicFilterNotifier::valueChanged, this,
                    &MessageListModel::onFilterChanged))
        return;
    emit topicFilterChanged();
    // Applies the new filter at once instead of waiting for its next valueChanged.
    onFilterChanged();
}

void MessageListModel::onFilterChanged()
{
    // With no filter object the filter is empty, and collectFrom then lets every record through.
    const QString filter = m_topicFilter ? TopicFilterNotifier::normalized(m_topicFilter->value()) : QString();
    // A text that normalizes to the current filter changes nothing.
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    // Rows that a filter brings into view were only hidden, so they do not enter.
    update(false);
}

void MessageListModel::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    emit heldChanged();
    // Releasing the hold catches up with the arrivals it held back, and these may enter.
    if (!m_held)
        update(true);
}

void MessageListModel::showNewest()
{
    // Brings the rows in line and clears newCount, but held stays set, so later flushes are held
    // again.
    update(false);
}

void MessageListModel::setLatest(bool latest)
{
    if (latest == m_latest)
        return;
    m_latest = latest;
    emit latestChanged();
    // Switching into the latest mode finds several rows, so update falls through to RowSync and
    // removes all but the newest.
    update(false);
}

void MessageListModel::setFormat(int format)
{
    // Out-of-range values are clamped: 7 becomes binary and -1 becomes raw.
    const auto next = DisplayFormat(std::clamp(format, int(DisplayFormat::raw), int(DisplayFormat::binary)));
    if (next == m_format)
        return;
    m_format = next;
    // An empty model has no rows to mark, and index(-1) would not be a valid range end.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), kTextRoles);
    emit formatChanged();
}

void MessageListModel::setMaxLines(int maxLines)
{
    // Zero or negative values show one line.
    maxLines = std::max(1, maxLines);
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), kTextRoles);
    emit maxLinesChanged();
}

QString MessageListModel::fullText(int row) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return {};
    // The whole formatted payload, not bounded by maxLines.
    return formatPayload(m_rows[std::size_t(row)].record->payload, m_format);
}

qsizetype MessageListModel::collect(const MessagesState &snapshot, qsizetype limit,
                                    std::vector<const MqttMessageRecordPtr *> &out) const
{
    // collect and affects are virtual, so a derived model can read another list and pick which
    // snapshots concern it.
    return collectFrom(snapshot.records.get(), limit, out);
}

bool MessageListModel::affects(const MessagesState &) const
{
    // Every store change can touch the whole queue.
    return true;
}

void MessageListModel::onStoreChanged()
{
    // Does nothing once the source has been destroyed and the guarded pointer has cleared.
    if (!m_messages || !affects(*m_messages->value()))
        return;
    // The hold only applies outside the latest mode; there, the one card follows the store even
    // while held.
    if (m_held && !m_latest)
        hold(*m_messages->value());
    else
        update(true);
}

void MessageListModel::hold(const MessagesState &snapshot)
{
    // Topics can only have gone in a structural change, so only then are the rows checked against
    // byTopic.
    if (snapshot.structuralChange) {
        std::vector<const MqttMessageRecord *> kept;
        kept.reserve(m_rows.size());
        for (const Row &row : m_rows) {
            if (snapshot.byTopic->contains(row.record->topic))
                kept.push_back(row.record.get());
        }
        // When every row survives, no sync is run and no signal is sent.
        if (kept.size() != m_rows.size()) {
            const RowSync sync(RowSync::keysOf(m_rows, [](const Row &row) { return row.record.get(); }), kept);
            // Rows only go: no row is made.
            sync.apply(*this, m_rows, [](qsizetype) { return Row{{}, -1}; });
        }
    }
    std::vector<const MqttMessageRecordPtr *> shown;
    setTotalCount(collect(snapshot, m_limit, shown));
    // Everything newer than the newest row; all of it once the store has dropped that row's record.
    const MqttMessageRecord *newest = m_rows.empty() ? nullptr : m_rows.front().record.get();
    const auto at = std::find_if(shown.begin(), shown.end(),
                                 [newest](const MqttMessageRecordPtr *record) { return record->get() == newest; });
    // With shown as r9, r8, r7 and the newest row on r7, newCount is 2. If the store has dropped
    // r7, or there are no rows, nothing matches and newCount is the full length of shown.
    setNewCount(at - shown.begin());
}

void MessageListModel::reload()
{
    beginResetModel();
    m_rows.clear();
    std::vector<const MqttMessageRecordPtr *> shown;
    if (m_messages)
        setTotalCount(collect(*m_messages->value(), m_latest ? 1 : m_limit, shown));
    else
        setTotalCount(0);
    m_rows.reserve(shown.size());
    for (const MqttMessageRecordPtr *record : shown)
        m_rows.push_back(Row{*record, -1});
    endResetModel();
    // After a reload nothing is waiting to be shown.
    setNewCount(0);
}

// Rows are keyed by their record. The store never reorders records, so a flush comes down to removals where records
// were dropped and insertions where they arrived.
void MessageListModel::update(bool entering)
{
    std::vector<const MqttMessageRecordPtr *> shown;
    // total counts every matching record, not only those within the limit.
    const qsizetype total = m_messages ? collect(*m_messages->value(), m_latest ? 1 : m_limit, shown) : 0;

    // The latest mode's one card shows whichever record is newest: a newer one takes its place in the same delegate,
    // which neither leaves nor enters.
    if (m_latest) {
        entering = false;
        // Any other shape, such as an empty list or several rows left from before, falls through
        // to RowSync, still without entrances.
        if (m_rows.size() == 1 && shown.size() == 1) {
            // Compared by record identity, so the same record sends no signal.
            if (m_rows.front().record != *shown.front()) {
                m_rows.front() = Row{*shown.front(), -1};
                // No roles are given, so every role of the row counts as changed.
                emit dataChanged(index(0), index(0));
            }
            setTotalCount(total);
            setNewCount(0);
            return;
        }
    }

    const RowSync sync(RowSync::keysOf(m_rows, [](const Row &row) { return row.record.get(); }),
                       RowSync::keysOf(shown, [](const MqttMessageRecordPtr *record) { return record->get(); }));
    // Records above the first surviving row are new arrivals, entering unless there are too many of them; those below
    // it were only out of sight.
    const qsizetype arrivals = sync.firstSurvivor();
    // One timestamp is shared by all arrivals of the flush. Three arrivals all enter; six exceed
    // the limit of five, so none of them do.
    const qint64 enteredAt = entering && arrivals <= kMostEnteringAtOnce ? m_clock.elapsed() : -1;
    sync.apply(*this, m_rows, [&](qsizetype i) {
        // Called for each shown index that gets a new row; only indices above the first surviving
        // row get the timestamp.
        return Row{*shown[std::size_t(i)], i < arrivals ? enteredAt : -1};
    });
    setTotalCount(total);
    setNewCount(0);
}

void MessageListModel::setNewCount(qsizetype count)
{
    // An unchanged count sends no signal, so bindings are not evaluated again.
    if (count == m_newCount)
        return;
    m_newCount = count;
    emit newCountChanged();
}

void MessageListModel::setTotalCount(qsizetype total)
{
    if (total == m_totalCount)
        return;
    m_totalCount = total;
    emit totalCountChanged();
}
