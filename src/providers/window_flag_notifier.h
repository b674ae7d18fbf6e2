#pragma once

#include "providers/setting_notifier.h"

// A remembered-window flag stored as a boolean, false when absent: the base of the size and position flags.
class WindowFlagNotifier : public SettingHolder<bool>
{
protected:
    using Reader = bool (StorageService::*)() const;
    using Writer = QCoro::Task<void> (StorageService::*)(bool);

    WindowFlagNotifier(StorageService &storage, Reader reader, Writer writer, QObject *parent);

    QCoro::Task<void> write(bool flag) override;

private:
    Writer m_writer;
};
