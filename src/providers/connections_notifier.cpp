#include "providers/connections_notifier.h"

#include "providers/active_profile_id_notifier.h"
#include "services/storage_service.h"
#include "l10n/user_error.h"
#include "utils/error_text.h"
#include "utils/json_variant.h"

#include <exception>

ConnectionsNotifier::ConnectionsNotifier(StorageService &storage, ActiveProfileIdNotifier &activeProfileId,
                                         TextLookup texts, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_activeProfileId(activeProfileId)
    , m_texts(std::move(texts))
{
    replace(m_storage.listProfiles());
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
    replace(m_storage.listProfiles());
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
    replace(m_storage.listProfiles());
    emit valueChanged();
    if (m_activeProfileId.value() == id)
        co_await m_activeProfileId.setId(std::nullopt);
}

QCoro::QmlTask ConnectionsNotifier::saveFromQml(const QVariantMap &profile, const QString &password,
                                                bool keepStoredPassword)
{
    return errorTextOf(saveMap(profile, password, keepStoredPassword), m_texts);
}

QCoro::QmlTask ConnectionsNotifier::removeFromQml(const QString &id)
{
    return errorTextOf(remove(id), m_texts);
}

QCoro::QmlTask ConnectionsNotifier::readPasswordFromQml(const QString &id)
{
    return readPasswordMap(id);
}

QCoro::Task<void> ConnectionsNotifier::saveMap(QVariantMap profile, QString password, bool keepStoredPassword)
{
    co_await save(ConnectionProfile::fromJson(variantToJson(profile)), std::move(password), keepStoredPassword);
}

QCoro::Task<QVariantMap> ConnectionsNotifier::readPasswordMap(QString id)
{
    QVariantMap result{{QStringLiteral("ok"), false}, {QStringLiteral("password"), QString()},
                       {QStringLiteral("error"), QString()}};
    try {
        result[QStringLiteral("password")] = (co_await m_storage.readPassword(id)).value_or(QString());
        result[QStringLiteral("ok")] = true;
    } catch (const std::exception &error) {
        result[QStringLiteral("error")] = errorText(error, m_texts);
    }
    co_return result;
}

void ConnectionsNotifier::reload()
{
    const QVariantList before = m_qmlValue;
    replace(m_storage.listProfiles());
    if (m_qmlValue != before)
        emit valueChanged();
}

void ConnectionsNotifier::replace(QList<ConnectionProfile> profiles)
{
    m_value = std::move(profiles);
    m_qmlValue.clear();
    for (const ConnectionProfile &profile : m_value)
        m_qmlValue.append(jsonToVariant(profile.toJson()));
}
