#pragma once

#include "providers/setting_holder.h"
#include "models/settings_enums.h"
#include "services/storage_service.h"

// A settings holder of one of the preference enumerations, stored under its member name.
template<typename E>
class EnumSettingHolder : public SettingHolder<E>
{
protected:
    using Reader = std::optional<QString> (StorageService::*)() const;
    using Writer = QCoro::Task<void> (StorageService::*)(QString);

    // The initial value is the member named by the stored text, else `fallback`.
    EnumSettingHolder(StorageService &storage, Reader reader, Writer writer, E fallback, QObject *parent)
        : SettingHolder<E>(storage, Settings::enumFromName<E>((storage.*reader)()).value_or(fallback), parent)
        , m_writer(writer)
    {
    }

    QCoro::Task<void> write(E value) override { return (this->storage().*m_writer)(Settings::enumName(value)); }
    [[nodiscard]] QString refusal(const E &value) const override { return Settings::memberRefusal(value); }

private:
    Writer m_writer;
};
