#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class StorageService;

// Common ground of every settings holder: the storage it writes to, the change signal QML binds to, and
// the way a call from QML starts a write without awaiting it.
class SettingNotifier : public QObject
{
    Q_OBJECT

signals:
    void valueChanged();

protected:
    SettingNotifier(StorageService &storage, QObject *parent);

    [[nodiscard]] StorageService &storage() const { return m_storage; }
    // Lets a write started from QML run to its end; a failure is logged (the new value stays in effect).
    void launch(QCoro::Task<void> write);

private:
    static QCoro::Task<void> finish(QCoro::Task<void> write);

    StorageService &m_storage;
};
