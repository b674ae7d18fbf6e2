#pragma once

#include "providers/enum_setting_holder.h"

// Strength of the row highlight ("flashStyle"), `normal` unless another member is stored.
class FlashStyleNotifier : public EnumSettingHolder<Settings::FlashStyle>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(Settings::FlashStyle value READ value NOTIFY valueChanged)

public:
    explicit FlashStyleNotifier(StorageService &storage, QObject *parent = nullptr)
        : EnumSettingHolder(storage, &StorageService::flashStyle, &StorageService::setFlashStyle, Settings::FlashStyle::normal, parent)
    {
    }

    Q_INVOKABLE void set(Settings::FlashStyle value) { launch(assign(value)); }
};
