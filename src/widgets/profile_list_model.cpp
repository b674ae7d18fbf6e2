#include "widgets/profile_list_model.h"

#include "l10n/localized_texts.h"
#include "providers/connections_notifier.h"

namespace {

int indexOfId(const QList<ConnectionProfile> &rows, const QString &id, int from)
{
    for (int i = from; i < rows.size(); ++i) {
        if (rows[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

ProfileListModel::ProfileListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ProfileListModel::setSource(ConnectionsNotifier *source)
{
    if (m_source == source)
        return;
    disconnect(m_sourceConnection);
    m_source = source;
    if (m_source)
        m_sourceConnection = connect(m_source, &ConnectionsNotifier::valueChanged, this, &ProfileListModel::sync);
    sync();
    emit sourceChanged();
}

void ProfileListModel::setTexts(LocalizedTexts *texts)
{
    if (m_texts == texts)
        return;
    disconnect(m_textsConnection);
    m_texts = texts;
    const auto retag = [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {TagsRole});
    };
    if (m_texts)
        m_textsConnection = connect(m_texts, &LocalizedTexts::languageChanged, this, retag);
    retag();
    emit textsChanged();
}

int ProfileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ConnectionProfile &profile = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return profile.name;
    case ProfileIdRole:
        return profile.id;
    case AddressRole:
        return profile.host + QLatin1Char(':') + QString::number(profile.port);
    case TagsRole:
        return tagsOf(profile);
    case ProfileRole:
        return QVariant::fromValue(profile);
    case EnteringRole:
        return !m_entered.contains(profile.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileListModel::roleNames() const
{
    return {
        {ProfileIdRole, "profileId"},
        {NameRole, "name"},
        {AddressRole, "address"},
        {TagsRole, "tags"},
        {ProfileRole, "profile"},
        {EnteringRole, "entering"},
    };
}

QVariantList ProfileListModel::tagsOf(const ConnectionProfile &profile) const
{
    const auto text
        = [this](const char *key) { return m_texts ? m_texts->value(QLatin1String(key)).toString() : QString(); };
    const auto tag = [](const QString &label, bool accent) {
        return QVariantMap{{QStringLiteral("text"), label}, {QStringLiteral("accent"), accent}};
    };
    QVariantList tags;
    tags.append(tag(text(profile.protocol == MqttProtocol::v50 ? "protocolMqtt5" : "protocolMqtt311"), false));
    if (profile.useTls)
        tags.append(tag(text("tagTls"), false));
    if (profile.useWebsocket)
        tags.append(tag(text("tagWebSocket"), false));
    if (const auto count = profile.subscriptions->size(); count > 0)
        tags.append(tag(text("subscriptions") + QStringLiteral(" · ") + QString::number(count), true));
    return tags;
}

void ProfileListModel::markEntered(const QString &id)
{
    m_entered.insert(id);
}

void ProfileListModel::sync()
{
    const QList<ConnectionProfile> next = m_source ? m_source->value() : QList<ConnectionProfile>();
    const int before = int(m_rows.size());

    QSet<QString> nextIds;
    for (const ConnectionProfile &profile : next)
        nextIds.insert(profile.id);
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (nextIds.contains(m_rows[i].id))
            continue;
        beginRemoveRows({}, i, i);
        m_entered.remove(m_rows[i].id);
        m_rows.removeAt(i);
        endRemoveRows();
    }

    // Every row before `i` already matches `next`.
    for (int i = 0; i < next.size(); ++i) {
        int at = indexOfId(m_rows, next[i].id, i);
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next[i]);
            endInsertRows();
            continue;
        }
        if (at == i + 1) {
            // One row is in the way, usually a renamed profile that sorts further down: move that one row to
            // its new place instead of moving every row after it up.
            const int target = qMin(int(indexOfId(next, m_rows[i].id, i)), int(m_rows.size()) - 1);
            beginMoveRows({}, i, i, {}, target + 1);
            m_rows.move(i, target);
            endMoveRows();
            at = indexOfId(m_rows, next[i].id, i);
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows[i].toJson() != next[i].toJson()) {
            m_rows[i] = next[i];
            emit dataChanged(index(i), index(i));
        }
    }
    if (before != m_rows.size())
        emit countChanged();
}
