#pragma once

#include "models/connection_profile.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <vector>

class ConnectionsNotifier;
class LocalizedTexts;
Q_MOC_INCLUDE("l10n/localized_texts.h")
Q_MOC_INCLUDE("providers/connections_notifier.h")

// The home screen's profile cards: one row per stored profile, in the list's order. It follows the profile list with
// minimal changes keyed by profile id, so a card keeps its delegate when the list is replaced, and tells each delegate
// whether its card has yet to play its entrance (a card whose id leaves the list and comes back plays it again).
class ProfileListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    friend class RowSync;
    Q_PROPERTY(ConnectionsNotifier *source READ source WRITE setSource NOTIFY sourceChanged)
    // The texts the tags are made of; the tags follow a change of language.
    Q_PROPERTY(LocalizedTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ProfileIdRole = Qt::UserRole + 1,
        NameRole,
        TagsRole,
        ProfileRole,
        EnteringRole,
    };

    explicit ProfileListModel(QObject *parent = nullptr);

    [[nodiscard]] ConnectionsNotifier *source() const { return m_source; }
    void setSource(ConnectionsNotifier *source);
    [[nodiscard]] LocalizedTexts *texts() const { return m_texts; }
    void setTexts(LocalizedTexts *texts);
    [[nodiscard]] int count() const { return int(m_rows.size()); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The tags of a card, in order: protocol, "TLS", "WebSocket", then the subscriptions tag when there is at least one
    // subscription ("Subscriptions · 3"). Each is a map {text, accent}; only the subscriptions tag is accented.
    [[nodiscard]] QVariantList tagsOf(const ConnectionProfile &profile) const;

    // The card of `id` has played its entrance; a delegate made for it later shows it plainly.
    Q_INVOKABLE void markEntered(const QString &id);

signals:
    void sourceChanged();
    void textsChanged();
    void countChanged();

private:
    void sync();

    QPointer<ConnectionsNotifier> m_source;
    QMetaObject::Connection m_sourceConnection;
    QPointer<LocalizedTexts> m_texts;
    QMetaObject::Connection m_textsConnection;
    std::vector<ConnectionProfile> m_rows;
    QSet<QString> m_entered;
};
