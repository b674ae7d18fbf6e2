#pragma once

#include "providers/setting_notifier.h"

// A settings holder whose value has the C++ type T. The value is replaced whole, never changed in place.
template<typename T>
class SettingHolder : public SettingNotifier
{
public:
    [[nodiscard]] const T &value() const { return m_value; }

    // Replaces the value (observers are told at once), then writes it to the settings box. A failed write
    // keeps the new value and its error reaches the caller. A value the setting cannot hold is refused
    // with InvalidSetting and changes nothing.
    QCoro::Task<void> assign(T value)
    {
        if (const QString reason = refusal(value); !reason.isEmpty())
            throw InvalidSetting(reason.toStdString());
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
    // Why `value` cannot be the setting's value; empty when it can.
    [[nodiscard]] virtual QString refusal(const T &value) const
    {
        Q_UNUSED(value);
        return {};
    }

private:
    T m_value;
};
