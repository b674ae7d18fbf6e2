#pragma once

#include "providers/messages_notifier.h"
#include "providers/topic_filter_notifier.h"
#include "utils/format_payload.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The cards of the panel view: the store's records of all topics, newest first, up to 5000, or only the newest one in
// the latest mode. Rows are keyed by their record: a flush inserts the records that arrived at the top and removes the
// dropped ones where they were, so delegates keep their identity and only rows of new records enter; in the latest mode
// a newer record replaces the one row in place. Nothing short of a change of source resets the model.
// With a search text, only records whose topic matches it are shown (the tree's rule for topics).
// While held (outside the latest mode) the rows stay as they are, so that the card under the pointer does not change:
// arrivals are only counted (newCount) until the hold ends or showNewest is called. The store keeps trimming as usual;
// a row whose record it has dropped keeps that record, so holding costs at most the rows' own limit. Rows of topics
// the store removes (a clear, a deletion, an empty payload) go at once.
class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    friend class RowSync;
    Q_PROPERTY(MessagesNotifier *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    // Only the newest record.
    Q_PROPERTY(bool latest READ latest WRITE setLatest NOTIFY latestChanged)
    // The display format of the text role, by member index: raw, json, binary.
    Q_PROPERTY(int format READ format WRITE setFormat NOTIFY formatChanged)
    // How many lines of the formatted payload the text role holds (12 for a card).
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY maxLinesChanged)
    // The rows shown.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The records of the source, shown or not (the store's queue, or one topic's list).
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    // The search text whose matching topics are shown; none: every topic.
    Q_PROPERTY(TopicFilterNotifier *topicFilter READ topicFilter WRITE setTopicFilter NOTIFY topicFilterChanged)
    // The normalized search text the rows follow.
    Q_PROPERTY(QString filter READ filter NOTIFY filterChanged)
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)
    // While held: the records newer than the newest row that showNewest would bring in.
    Q_PROPERTY(int newCount READ newCount NOTIFY newCountChanged)

public:
    enum Role {
        TopicRole = Qt::UserRole + 1,
        // The payload bytes (an ArrayBuffer in QML), for copying or showing all of it through PayloadFormatter.
        PayloadRole,
        PayloadSizeRole,
        QosRole,
        RetainRole,
        // Milliseconds since the epoch.
        TimeRole,
        // Hours, minutes and seconds in local time, two digits each, joined by colons.
        TimeTextRole,
        OutgoingRole,
        // The first maxLines lines of the formatted payload; empty for an empty payload.
        TextRole,
        // Whether the formatted payload goes on after the text role.
        TextCutRole,
        // Whether the row's record arrived with the last few updates (less than 300 ms ago): its delegate plays the
        // entrance. Rows shown when the model was filled never enter, nor does the latest mode's one row.
        EnteringRole,
    };
    Q_ENUM(Role)

    static constexpr int defaultMaxLines = 12;
    // The text role holds at most this many characters per line it may show.
    static constexpr int charsPerLine = 256;

    explicit MessageListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] MessagesNotifier *messages() const { return m_messages; }
    void setMessages(MessagesNotifier *messages);
    [[nodiscard]] bool latest() const { return m_latest; }
    void setLatest(bool latest);
    [[nodiscard]] int format() const { return int(m_format); }
    void setFormat(int format);
    [[nodiscard]] int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] int totalCount() const { return int(m_totalCount); }
    [[nodiscard]] TopicFilterNotifier *topicFilter() const { return m_topicFilter; }
    void setTopicFilter(TopicFilterNotifier *topicFilter);
    [[nodiscard]] const QString &filter() const { return m_filter; }
    [[nodiscard]] bool held() const { return m_held; }
    void setHeld(bool held);
    [[nodiscard]] int newCount() const { return int(m_newCount); }

    // Brings the rows to the newest records, held or not.
    Q_INVOKABLE void showNewest();

    // The whole formatted payload of a row, for copying; empty for an empty payload or a row out of range.
    [[nodiscard]] Q_INVOKABLE QString fullText(int row) const;

signals:
    void messagesChanged();
    void latestChanged();
    void formatChanged();
    void maxLinesChanged();
    void countChanged();
    void totalCountChanged();
    void topicFilterChanged();
    void filterChanged();
    void heldChanged();
    void newCountChanged();

protected:
    // `limit`: the most rows shown outside the latest mode.
    MessageListModel(qsizetype limit, QObject *parent);

    // Puts the first `limit` records of the source in `snapshot` that the search text lets through, newest first, into
    // `out` and returns how many records of the source it lets through.
    virtual qsizetype collect(const MessagesState &snapshot, qsizetype limit,
                              std::vector<const MqttMessageRecordPtr *> &out) const;
    // The same from `list`, the source's records newest first.
    template <typename List>
    qsizetype collectFrom(const List *list, qsizetype limit, std::vector<const MqttMessageRecordPtr *> &out) const
    {
        if (!list)
            return 0;
        if (m_filter.isEmpty()) {
            const qsizetype total = qsizetype(list->size());
            const qsizetype shown = std::min(total, limit);
            auto it = list->begin();
            for (qsizetype i = 0; i < shown; ++i, ++it)
                out.push_back(&*it);
            return total;
        }
        qsizetype total = 0;
        for (const MqttMessageRecordPtr &record : *list) {
            if (!TopicFilterNotifier::matches(record->topic, m_filter))
                continue;
            if (total++ < limit)
                out.push_back(&record);
        }
        return total;
    }
    // Whether `snapshot` can change the source's records.
    [[nodiscard]] virtual bool affects(const MessagesState &snapshot) const;
    // Shows the records of the source anew, without entrances (a new source).
    void reload();

private:
    struct Row {
        MqttMessageRecordPtr record;
        // When the row's record arrived, by m_clock; -1 for rows that do not enter.
        qint64 enteredAt;
    };

    void onStoreChanged();
    void onFilterChanged();
    // While held: drops the rows of topics the store no longer holds and counts what is newer than the rows.
    void hold(const MessagesState &snapshot);
    void setNewCount(qsizetype count);
    // Brings the rows in line with the source, reporting the change in as few signals as it can.
    void update(bool entering);
    void setTotalCount(qsizetype total);

    const qsizetype m_limit;
    QPointer<MessagesNotifier> m_messages;
    QPointer<TopicFilterNotifier> m_topicFilter;
    QString m_filter;
    bool m_held = false;
    qsizetype m_newCount = 0;
    std::vector<Row> m_rows;
    qsizetype m_totalCount = 0;
    bool m_latest = false;
    DisplayFormat m_format = DisplayFormat::raw;
    int m_maxLines = defaultMaxLines;
    QElapsedTimer m_clock;
};
