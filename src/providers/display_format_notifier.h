#pragma once

#include "providers/enum_setting_holder.h"

// How payloads are rendered ("displayFormat"), `raw` unless another member is stored.
class DisplayFormatNotifier : public EnumSettingHolder<Settings::DisplayFormat>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(Settings::DisplayFormat value READ value NOTIFY valueChanged)

public:
    explicit DisplayFormatNotifier(StorageService &storage, QObject *parent = nullptr)
        : EnumSettingHolder(storage, &StorageService::displayFormat, &StorageService::setDisplayFormat, Settings::DisplayFormat::raw, parent)
    {
    }

    Q_INVOKABLE void set(Settings::DisplayFormat value) { launch(assign(value)); }
};
