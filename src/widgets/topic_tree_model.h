#pragma once

#include "providers/messages_notifier.h"
#include "providers/topic_filter_notifier.h"
#include "utils/format_payload.h"
#include "widgets/topic_tree_cache.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

// The rows of one tree view: the topic tree of the store's current snapshot, filtered by the search text and flattened
// over the view's expanded paths. Owns the tree cache and the view's expansion and selection, all keyed by path.
// While a search text is set, every node on the way to a matching topic is shown expanded as well, and what the user
// expands or collapses holds only for that search: the user's own expansion comes back when the search is cleared. From
// one snapshot to the next it reports only what changed: rows inserted and removed where the flattening changed, moved
// where a full build sorted what updates had appended, dataChanged for rows whose node changed; it never resets.
class TopicTreeModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    friend class RowSync;
    Q_PROPERTY(MessagesNotifier *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(TopicFilterNotifier *topicFilter READ topicFilter WRITE setTopicFilter NOTIFY topicFilterChanged)
    Q_PROPERTY(QString filter READ filter NOTIFY filterChanged)
    Q_PROPERTY(QString selectedPath READ selectedPath WRITE setSelectedPath NOTIFY selectedPathChanged)
    Q_PROPERTY(int rootTopicCount READ rootTopicCount NOTIFY rootChanged)
    Q_PROPERTY(int rootMessageCount READ rootMessageCount NOTIFY rootChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The display format of the previews, by member index: raw, json, binary.
    Q_PROPERTY(int previewFormat READ previewFormat WRITE setPreviewFormat NOTIFY previewFormatChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        DepthRole,
        HasChildrenRole,
        ExpandedRole,
        SelectedRole,
        HasOwnRecordRole,
        TopicCountRole,
        MessageCountRole,
        LatestTimeRole,
        RetainRole,
        QosRole,
        // The newest own record's payload on one line; empty without an own record.
        PreviewRole,
        // Whether a row appearing now plays the unroll entrance: it lies under the path expanded last,
        // less than 300 ms ago.
        UnrollRole,
    };
    Q_ENUM(Role)

    explicit TopicTreeModel(QObject *parent = nullptr);
    ~TopicTreeModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] MessagesNotifier *messages() const { return m_messages; }
    void setMessages(MessagesNotifier *messages);
    [[nodiscard]] TopicFilterNotifier *topicFilter() const { return m_topicFilter; }
    void setTopicFilter(TopicFilterNotifier *topicFilter);
    // The normalized search text the tree was last built for.
    [[nodiscard]] const QString &filter() const { return m_filter; }
    // Empty while nothing is selected.
    [[nodiscard]] const QString &selectedPath() const { return m_selectedPath; }
    void setSelectedPath(const QString &path);
    [[nodiscard]] int rootTopicCount() const;
    [[nodiscard]] int rootMessageCount() const;
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] int previewFormat() const { return int(m_previewFormat); }
    void setPreviewFormat(int format);

    // Whether the node of `path` shows its children once it has some.
    [[nodiscard]] Q_INVOKABLE bool isExpanded(const QString &path) const;
    // The row showing `path`, or -1 when none does.
    [[nodiscard]] Q_INVOKABLE int rowOf(const QString &path) const;
    // What keyboard navigation reads of a row; an empty path, false or -1 for a row out of range.
    [[nodiscard]] Q_INVOKABLE QString pathAt(int row) const;
    [[nodiscard]] Q_INVOKABLE bool hasChildrenAt(int row) const;
    [[nodiscard]] Q_INVOKABLE bool isExpandedAt(int row) const;
    // The row of the parent of the topic at `row`: the nearest row above it that is less deep; -1 for a top-level row.
    [[nodiscard]] Q_INVOKABLE int parentRow(int row) const;
    Q_INVOKABLE void setExpanded(const QString &path, bool expanded);
    // A tap on a row: selects its path, then expands or collapses it when it has children.
    Q_INVOKABLE void tap(const QString &path);

signals:
    void messagesChanged();
    void topicFilterChanged();
    void filterChanged();
    void selectedPathChanged();
    void rootChanged();
    void countChanged();
    void previewFormatChanged();
    // Around every change of the row sequence (rows inserted, removed or moved, the rows in view among them), so that
    // a view can keep the rows it shows where they are on screen.
    void rearranging();
    void rearranged();

private:
    // The roles a row showing `next` (in place of `previous`, the same node unless the tree was rebuilt) must report as
    // changed: one of the role lists below, or nullptr when none changed.
    using RowChanged =
        std::function<const QList<int> *(const detail::TopicNode &previous, const detail::TopicNode &next)>;

    void refresh();
    void relayout(const RowChanged &changed);
    [[nodiscard]] const detail::TopicNode *nodeAt(int row) const;
    [[nodiscard]] bool isShown(const detail::TopicNode *node) const;
    [[nodiscard]] bool searching() const { return !m_filter.isEmpty(); }
    // Whether `node` (of `path`) shows its children once it has some, by the user's expansion and the search.
    [[nodiscard]] bool isOpen(const QString &path, const detail::TopicNode *node) const;

    QPointer<MessagesNotifier> m_messages;
    QPointer<TopicFilterNotifier> m_topicFilter;
    QString m_filter;
    TopicTreeCache m_cache;
    std::vector<detail::FlatNode> m_rows;
    // The user's own expansion.
    QSet<QString> m_expanded;
    // While a search text is set: the paths the user expanded (true) or collapsed (false) during the search.
    QHash<QString, bool> m_searchExpansion;
    QString m_selectedPath;
    QString m_lastExpanded;
    QElapsedTimer m_sinceLastExpansion;
    DisplayFormat m_previewFormat = DisplayFormat::raw;
};
