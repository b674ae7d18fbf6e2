/*
 * Keeps a copy of the source's profile list in m_rows and brings it up to date through RowSync
 * each time the source emits valueChanged, so cards are removed, moved and inserted by profile id
 * instead of by a reset. Tags are built on demand from the localized texts, so a language change
 * only re-emits TagsRole over all rows. m_entered holds the ids whose card has played its
 * entrance, and sync drops the ids that left the list. setSource and setTexts each drop their one
 * connection before connecting the new object.
 */
#include "widgets/profile_list_model.h"

#include "l10n/localized_texts.h"
#include "providers/connections_notifier.h"
#include "widgets/row_sync.h"

namespace {
// An empty role list in dataChanged means every role changed. Its one address also puts all
// changed rows into a single group in reportChanged.
const QList<int> kAllRoles;
} // namespace

ProfileListModel::ProfileListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ProfileListModel::setSource(ConnectionsNotifier *source)
{
    if (m_source == source)
        return;
    // Without this, a replaced source would still call sync.
    disconnect(m_sourceConnection);
    m_source = source;
    if (m_source)
        m_sourceConnection = connect(m_source, &ConnectionsNotifier::valueChanged, this, &ProfileListModel::sync);
    // This also runs for a null source, which empties the rows through RowSync removals.
    sync();
    emit sourceChanged();
}

void ProfileListModel::setTexts(LocalizedTexts *texts)
{
    if (m_texts == texts)
        return;
    disconnect(m_textsConnection);
    m_texts = texts;
    // Any tag text may change with the language, so all rows are reported. An empty list is
    // skipped because index(-1) would be invalid.
    const auto retag = [this] {
        if (!m_rows.empty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {TagsRole});
    };
    if (m_texts)
        m_textsConnection = connect(m_texts, &LocalizedTexts::languageChanged, this, retag);
    retag();
    emit textsChanged();
}

int ProfileListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const
{
    // This rejects out-of-range rows and child indices before m_rows is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ConnectionProfile &profile = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return profile.name;
    case ProfileIdRole:
        return profile.id;
    case TagsRole:
        return tagsOf(profile);
    case ProfileRole:
        return QVariant::fromValue(profile);
    case EnteringRole:
        // This stays true until markEntered is called for the id. Because markEntered emits
        // nothing, existing delegates keep the value they read.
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
        {TagsRole, "tags"},
        {ProfileRole, "profile"},
        {EnteringRole, "entering"},
    };
}

// With no texts, every label is an empty string. For example, a v50 profile with TLS and 3
// subscriptions gives the protocolMqtt5 text, the tagTls text, then the subscriptions text with "
// · 3", accented.
QVariantList ProfileListModel::tagsOf(const ConnectionProfile &profile) const
{
    const auto text
        = [this](const char *key) { return m_texts ? m_texts->text(QLatin1String(key)) : QString(); };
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
    const auto before = qsizetype(m_rows.size());
    const auto idOf = [](const ConnectionProfile &profile) { return profile.id; };
    const std::vector<QString> newIds = RowSync::keysOf(next, idOf);

    // A card whose id leaves the list plays its entrance again when it comes back.
    m_entered.intersect(QSet<QString>(newIds.begin(), newIds.end()));
    // RowSync compares the old and new id lists. apply copies each inserted row from next by its
    // new index.
    const RowSync sync(RowSync::keysOf(m_rows, idOf), newIds);
    sync.apply(*this, m_rows, [&next](qsizetype i) { return next[i]; });
    // `row` is the new index, so next[row] is the profile that the surviving row now stands for.
    sync.reportChanged(*this, [&](qsizetype row, qsizetype) -> const QList<int> * {
        ConnectionProfile &shown = m_rows[std::size_t(row)];
        // Comparing the JSON forms catches a change in any field. On a difference, the row is
        // replaced and all roles are reported.
        if (shown.toJson() == next[row].toJson())
            return nullptr;
        shown = next[row];
        return &kAllRoles;
    });
    // A pure reorder or an in-place edit leaves the size alone and emits no countChanged.
    if (before != qsizetype(m_rows.size()))
        emit countChanged();
}
