#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <stdexcept>

class StorageService;

// A value that a setting cannot hold (an unknown enumeration member, a font size that is not a number).
class InvalidSetting : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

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
    // A refused value also raises an error in the calling QML code.
    void launch(QCoro::Task<void> write);

private:
    QCoro::Task<void> finish(QCoro::Task<void> write);

    StorageService &m_storage;
};
