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

// A settings holder whose value has the C++ type T. The value is replaced whole, never changed in place.
template<typename T>
class SettingHolder : public SettingNotifier
{
public:
    [[nodiscard]] const T &value() const { return m_value; }

    // Replaces the value (observers are told at once), then writes it to the settings box. A failed write
    // keeps the new value and its error reaches the caller.
    QCoro::Task<void> assign(T value)
    {
        if (!(value == m_value)) {
            m_value = value;
            emit valueChanged();
        }
        co_await write(std::move(value));
    }

protected:
    SettingHolder(StorageService &storage, T initial, QObject *parent)
        : SettingNotifier(storage, parent)
        , m_value(std::move(initial))
    {
    }

    // Stores `value` under the holder's settings key.
    virtual QCoro::Task<void> write(T value) = 0;

private:
    T m_value;
};
