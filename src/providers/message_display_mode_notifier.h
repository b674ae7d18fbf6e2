#pragma once

#include "providers/enum_setting_holder.h"

// Every message or only the newest per topic ("msgDisplayMode"), `stream` unless another member is stored.
class MessageDisplayModeNotifier : public EnumSettingHolder<Settings::MessageDisplayMode>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(Settings::MessageDisplayMode value READ value NOTIFY valueChanged)

public:
    explicit MessageDisplayModeNotifier(StorageService &storage, QObject *parent = nullptr)
        : EnumSettingHolder(storage, &StorageService::msgDisplayMode, &StorageService::setMsgDisplayMode, Settings::MessageDisplayMode::stream, parent)
    {
    }

    Q_INVOKABLE void set(Settings::MessageDisplayMode value) { launch(assign(value)); }
};
