#include "providers/active_profile_id_notifier.h"

#include "services/storage_service.h"
#include "utils/error_text.h"

ActiveProfileIdNotifier::ActiveProfileIdNotifier(StorageService &storage, TextLookup texts, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_texts(std::move(texts))
    , m_value(storage.activeProfileId())
{
}

QVariant ActiveProfileIdNotifier::qmlValue() const
{
    return m_value ? QVariant(*m_value) : QVariant();
}

QCoro::Task<void> ActiveProfileIdNotifier::setId(std::optional<QString> id)
{
    if (id != m_value) {
        m_value = id;
        emit valueChanged();
    }
    co_await m_storage.setActiveProfileId(std::move(id));
}

QCoro::QmlTask ActiveProfileIdNotifier::setIdFromQml(const QVariant &id)
{
    const bool none = !id.isValid() || id.isNull();
    return errorTextOf(setId(none ? std::nullopt : std::optional(id.toString())), m_texts);
}
