#pragma once

#include "providers/setting_holder.h"
#include "models/settings_enums.h"

#include <QColor>
#include <QVariant>
#include <optional>

// The background highlight colour of topic rows ("flashBg"); none means no background highlight and is
// stored as "off". QML sees none as undefined.
class FlashBgNotifier : public SettingHolder<std::optional<Settings::FlashColorChoice>>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(QVariant value READ choice NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color NOTIFY valueChanged)

public:
    explicit FlashBgNotifier(StorageService &storage, QObject *parent = nullptr);

    [[nodiscard]] QVariant choice() const;
    // Transparent when there is no background highlight.
    [[nodiscard]] QColor color() const;
    // Undefined or null chooses none; otherwise a FlashColorChoice member.
    Q_INVOKABLE void set(const QVariant &choice);

protected:
    QCoro::Task<void> write(std::optional<Settings::FlashColorChoice> choice) override;
    [[nodiscard]] QString refusal(const std::optional<Settings::FlashColorChoice> &choice) const override;

private:
    static std::optional<Settings::FlashColorChoice> build(const StorageService &storage);
};
