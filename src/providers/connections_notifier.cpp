#include "providers/connections_notifier.h"

#include "providers/active_profile_id_notifier.h"
#include "services/storage_service.h"
#include "utils/error_text.h"
#include "utils/json_variant.h"

ConnectionsNotifier::ConnectionsNotifier(StorageService &storage, ActiveProfileIdNotifier &activeProfileId,
                                         QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_activeProfileId(activeProfileId)
{
    replace(m_storage.listProfiles());
}

QCoro::Task<void> ConnectionsNotifier::save(ConnectionProfile profile, QString password)
{
    const QString id = profile.id;
    co_await m_storage.saveProfile(std::move(profile));
    co_await m_storage.writePassword(id, std::move(password));
    replace(m_storage.listProfiles());
    emit valueChanged();
}

QCoro::Task<void> ConnectionsNotifier::remove(QString id)
{
    co_await m_storage.deleteProfile(id);
    replace(m_storage.listProfiles());
    emit valueChanged();
    if (m_activeProfileId.value() == id)
        co_await m_activeProfileId.setId(std::nullopt);
}

QCoro::QmlTask ConnectionsNotifier::saveFromQml(const QVariantMap &profile, const QString &password)
{
    return errorTextOf(saveMap(profile, password));
}

QCoro::QmlTask ConnectionsNotifier::removeFromQml(const QString &id)
{
    return errorTextOf(remove(id));
}

QCoro::Task<void> ConnectionsNotifier::saveMap(QVariantMap profile, QString password)
{
    co_await save(ConnectionProfile::fromJson(variantToJson(profile)), std::move(password));
}

void ConnectionsNotifier::replace(QList<ConnectionProfile> profiles)
{
    m_value = std::move(profiles);
    m_qmlValue.clear();
    for (const ConnectionProfile &profile : m_value)
        m_qmlValue.append(jsonToVariant(profile.toJson()));
}
