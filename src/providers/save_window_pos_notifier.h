#pragma once

#include "providers/window_flag_notifier.h"
#include "services/storage_service.h"

#include <QtQml/qqmlregistration.h>

// Whether the window position is remembered ("saveWindowPos"); false when nothing is stored.
class SaveWindowPosNotifier : public WindowFlagNotifier
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

public:
    explicit SaveWindowPosNotifier(StorageService &storage, QObject *parent = nullptr)
        : WindowFlagNotifier(storage, &StorageService::saveWindowPos, &StorageService::setSaveWindowPos, parent)
    {
    }

    Q_INVOKABLE void set(bool flag) { launch(assign(flag)); }
};
