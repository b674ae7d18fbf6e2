#include "providers/locale_notifier.h"

#include "services/storage_service.h"
#include "utils/language_code.h"

LocaleNotifier::LocaleNotifier(StorageService &storage, QObject *parent)
    : SettingHolder(storage, build(storage), parent)
{
}

std::optional<QString> LocaleNotifier::build(const StorageService &storage)
{
    const auto stored = storage.locale();
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

QCoro::Task<void> LocaleNotifier::assign(std::optional<QString> language)
{
    if (language)
        language = canonicalLanguageCode(*language);
    return SettingHolder::assign(std::move(language));
}

void LocaleNotifier::set(const QString &languageCode)
{
    launch(assign(languageCode.isEmpty() ? std::nullopt : std::optional<QString>(languageCode)));
}

QCoro::Task<void> LocaleNotifier::write(std::optional<QString> language)
{
    return storage().setLocale(std::move(language));
}
