#include "providers/connections_notifier.h"

#include "providers/active_profile_id_notifier.h"
#include "services/storage_service.h"
#include "utils/error_text.h"

#include <exception>

ConnectionsNotifier::ConnectionsNotifier(StorageService &storage, ActiveProfileIdNotifier &activeProfileId,
                                         TextLookup texts, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_activeProfileId(activeProfileId)
    , m_texts(std::move(texts))
{
    m_value = m_storage.listProfiles();
}

QCoro::Task<void> ConnectionsNotifier::save(ConnectionProfile profile, QString password, bool keepStoredPassword)
{
    std::exception_ptr failure;
    try {
        co_await store(std::move(profile), std::move(password), keepStoredPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reload();
        std::rethrow_exception(failure);
    }
    m_value = m_storage.listProfiles();
    emit valueChanged();
}

QCoro::Task<void> ConnectionsNotifier::store(ConnectionProfile profile, QString password, bool keepStoredPassword)
{
    const QString id = profile.id;
    std::optional<QString> previous;
    if (!keepStoredPassword) {
        // The password first: a refused keyring leaves the stored record as it was.
        previous = co_await m_storage.readPassword(id);
        if (previous.value_or(QString()) != password)
            co_await m_storage.writePassword(id, password);
    }
    std::exception_ptr failure;
    try {
        co_await m_storage.saveProfile(std::move(profile));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!keepStoredPassword && previous.value_or(QString()) != password)
            co_await m_storage.restorePassword(id, previous);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> ConnectionsNotifier::remove(QString id)
{
    std::exception_ptr failure;
    try {
        co_await m_storage.deleteProfile(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reload();
        std::rethrow_exception(failure);
    }
    m_value = m_storage.listProfiles();
    emit valueChanged();
    if (m_activeProfileId.value() == id)
        co_await m_activeProfileId.setId(std::nullopt);
}

QCoro::Task<std::optional<QString>> ConnectionsNotifier::readPassword(QString id)
{
    return m_storage.readPassword(std::move(id));
}

QCoro::QmlTask ConnectionsNotifier::removeFromQml(const QString &id)
{
    return errorTextOf(remove(id), m_texts);
}

QVariantList ConnectionsNotifier::qmlValue() const
{
    QVariantList list;
    for (const ConnectionProfile &profile : m_value)
        list.append(QVariant::fromValue(profile));
    return list;
}

void ConnectionsNotifier::reload()
{
    const QList<ConnectionProfile> before = m_value;
    m_value = m_storage.listProfiles();
    if (m_value != before)
        emit valueChanged();
}
