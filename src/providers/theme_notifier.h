#pragma once

#include "providers/enum_setting_holder.h"

// The colour theme preference ("themeMode"), `system` unless another member is stored.
class ThemeNotifier : public EnumSettingHolder<Settings::AppTheme>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(Settings::AppTheme value READ value NOTIFY valueChanged)

public:
    explicit ThemeNotifier(StorageService &storage, QObject *parent = nullptr)
        : EnumSettingHolder(storage, &StorageService::themeMode, &StorageService::setThemeMode, Settings::AppTheme::system, parent)
    {
    }

    Q_INVOKABLE void set(Settings::AppTheme value) { launch(assign(value)); }
};
