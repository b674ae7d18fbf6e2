#include "widgets/message_list_model.h"

#include <QSet>
#include <algorithm>

namespace {
// Longer than the entrance, so that a delegate made a frame late still plays it.
constexpr qint64 kEnteringMs = 300;
// More arrivals than this in one flush come in plainly: a burst of cards all revealing at once would fill the view
// with slivers and show no message at all.
constexpr qsizetype kMostEnteringAtOnce = 5;
const QList<int> kTextRoles{MessageListModel::TextRole, MessageListModel::TextCutRole};
} // namespace

MessageListModel::MessageListModel(QObject *parent)
    : MessageListModel(MessagesNotifier::maxRecords, parent)
{
}

MessageListModel::MessageListModel(qsizetype limit, QObject *parent)
    : QAbstractListModel(parent)
    , m_limit(limit)
{
    m_clock.start();
    connect(this, &QAbstractItemModel::rowsInserted, this, &MessageListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MessageListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &MessageListModel::countChanged);
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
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
        return record.time.isValid() ? QVariant(record.time.toMSecsSinceEpoch()) : QVariant();
    case TimeTextRole:
        return record.time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    case OutgoingRole:
        return record.outgoing;
    case TextRole:
        return formatPayloadLines(record.payload, m_format, m_maxLines, qsizetype(m_maxLines) * charsPerLine).text;
    case TextCutRole:
        return formatPayloadLines(record.payload, m_format, m_maxLines, qsizetype(m_maxLines) * charsPerLine).cut;
    case EnteringRole:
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
    if (messages == m_messages)
        return;
    if (m_messages)
        disconnect(m_messages, nullptr, this, nullptr);
    m_messages = messages;
    if (m_messages)
        connect(m_messages, &MessagesNotifier::changed, this, &MessageListModel::onStoreChanged);
    emit messagesChanged();
    reload();
}

void MessageListModel::setLatest(bool latest)
{
    if (latest == m_latest)
        return;
    m_latest = latest;
    emit latestChanged();
    update(false);
}

void MessageListModel::setFormat(int format)
{
    const auto next = DisplayFormat(std::clamp(format, int(DisplayFormat::raw), int(DisplayFormat::binary)));
    if (next == m_format)
        return;
    m_format = next;
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), kTextRoles);
    emit formatChanged();
}

void MessageListModel::setMaxLines(int maxLines)
{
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
    return formatPayload(m_rows[std::size_t(row)].record->payload, m_format);
}

qsizetype MessageListModel::collect(const MessagesState &snapshot, qsizetype limit,
                                    std::vector<const MqttMessageRecordPtr *> &out) const
{
    return collectFrom(snapshot.records.get(), limit, out);
}

bool MessageListModel::affects(const MessagesState &) const
{
    return true;
}

void MessageListModel::onStoreChanged()
{
    if (m_messages && affects(*m_messages->value()))
        update(true);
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
}

// The store never reorders records: the source is the rows that survive, in their order, with new records before them
// and, when rows were dropped, older records after them. So the rows not in the source go, and the source's records
// that are not rows come in where the source has them.
void MessageListModel::update(bool entering)
{
    std::vector<const MqttMessageRecordPtr *> shown;
    const qsizetype total = m_messages ? collect(*m_messages->value(), m_latest ? 1 : m_limit, shown) : 0;
    const qsizetype size = qsizetype(shown.size());
    const auto same = [&](qsizetype row, qsizetype i) {
        return m_rows[std::size_t(row)].record == *shown[std::size_t(i)];
    };

    // The latest mode's one card shows whichever record is newest: a newer one takes its place in the same delegate,
    // which neither leaves nor enters.
    if (m_latest) {
        entering = false;
        if (m_rows.size() == 1 && size == 1) {
            if (!same(0, 0)) {
                m_rows.front() = Row{*shown.front(), -1};
                emit dataChanged(index(0), index(0));
            }
            setTotalCount(total);
            return;
        }
    }

    // The usual flush: records came in at the top, the oldest went at the bottom.
    qsizetype added = 0;
    if (!m_rows.empty()) {
        while (added < size && !same(0, added))
            ++added;
    }
    qsizetype kept = std::min(qsizetype(m_rows.size()), size - added);
    bool plain = added < size || m_rows.empty();
    for (qsizetype i = 0; plain && i < kept; ++i)
        plain = same(i, added + i);

    if (plain) {
        if (m_rows.empty())
            kept = 0;
        if (qsizetype(m_rows.size()) > kept)
            removeRows(kept, qsizetype(m_rows.size()) - 1);
    } else {
        // Anything else (topics removed, a subtree deleted, the store emptied): drop the rows whose record left, back
        // to front in blocks.
        QSet<const MqttMessageRecord *> stays;
        stays.reserve(size);
        for (const MqttMessageRecordPtr *record : shown)
            stays.insert(record->get());
        for (qsizetype end = qsizetype(m_rows.size()); end > 0;) {
            if (stays.contains(m_rows[std::size_t(end - 1)].record.get())) {
                --end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !stays.contains(m_rows[std::size_t(first - 1)].record.get()))
                --first;
            removeRows(first, end - 1);
            end = first;
        }
    }

    // Insert front to back: before each block, the rows above it equal the source above it. Records above the first
    // surviving row are new arrivals; those below it were only out of sight.
    const qint64 now = m_clock.elapsed();
    bool aboveSurvivors = true;
    for (qsizetype i = 0; i < size;) {
        if (i < qsizetype(m_rows.size()) && same(i, i)) {
            aboveSurvivors = false;
            ++i;
            continue;
        }
        // The block ends at the next surviving row, which now stands at `first`.
        const qsizetype first = i;
        while (i < size && !(first < qsizetype(m_rows.size()) && same(first, i)))
            ++i;
        const bool enters = entering && aboveSurvivors && i - first <= kMostEnteringAtOnce;
        insertRows(first, shown, first, i, enters ? now : -1);
    }
    setTotalCount(total);
    // Only a source that reordered its records could leave the rows different; show it anew then.
    if (qsizetype(m_rows.size()) != size)
        reload();
}

void MessageListModel::removeRows(qsizetype first, qsizetype last)
{
    beginRemoveRows({}, int(first), int(last));
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(first), m_rows.begin() + std::ptrdiff_t(last + 1));
    endRemoveRows();
}

void MessageListModel::insertRows(qsizetype at, const std::vector<const MqttMessageRecordPtr *> &records,
                                  qsizetype first, qsizetype end, qint64 enteredAt)
{
    beginInsertRows({}, int(at), int(at + (end - first) - 1));
    std::vector<Row> block;
    block.reserve(std::size_t(end - first));
    for (qsizetype i = first; i < end; ++i)
        block.push_back(Row{*records[std::size_t(i)], enteredAt});
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(at), std::make_move_iterator(block.begin()),
                  std::make_move_iterator(block.end()));
    endInsertRows();
}

void MessageListModel::setTotalCount(qsizetype total)
{
    if (total == m_totalCount)
        return;
    m_totalCount = total;
    emit totalCountChanged();
}
