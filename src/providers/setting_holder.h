#pragma once

#include "providers/setting_notifier.h"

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
