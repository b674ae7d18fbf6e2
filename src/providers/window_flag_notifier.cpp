#include "providers/window_flag_notifier.h"

#include "services/storage_service.h"

WindowFlagNotifier::WindowFlagNotifier(StorageService &storage, Reader reader, Writer writer, QObject *parent)
    : SettingHolder(storage, (storage.*reader)(), parent)
    , m_writer(writer)
{
}

QCoro::Task<void> WindowFlagNotifier::write(bool flag)
{
    return (storage().*m_writer)(flag);
}
