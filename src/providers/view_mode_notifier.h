#pragma once

#include "providers/enum_setting_holder.h"

// The workspace's message view ("viewMode"), the default view mode unless another member is stored.
class ViewModeNotifier : public EnumSettingHolder<Settings::ViewMode>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(Settings::ViewMode value READ value NOTIFY valueChanged)

public:
    explicit ViewModeNotifier(StorageService &storage, QObject *parent = nullptr)
        : EnumSettingHolder(storage, &StorageService::viewMode, &StorageService::setViewMode, defaultViewMode(), parent)
    {
    }

    Q_INVOKABLE void set(Settings::ViewMode value) { launch(assign(value)); }

private:
    // The one source of the default view mode.
    static Settings::ViewMode defaultViewMode() { return Settings::ViewMode::tree; }
};
