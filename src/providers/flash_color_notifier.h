#pragma once

#include "providers/enum_setting_holder.h"

#include <QColor>

// The row highlight colour ("flashColor"), `cyan` unless another member is stored.
class FlashColorNotifier : public EnumSettingHolder<Settings::FlashColorChoice>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(Settings::FlashColorChoice value READ value NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color NOTIFY valueChanged)

public:
    explicit FlashColorNotifier(StorageService &storage, QObject *parent = nullptr)
        : EnumSettingHolder(storage, &StorageService::flashColor, &StorageService::setFlashColor, Settings::FlashColorChoice::cyan, parent)
    {
    }

    Q_INVOKABLE void set(Settings::FlashColorChoice value) { launch(assign(value)); }

    [[nodiscard]] QColor color() const { return colorOf(value()); }
    // The colour of any member, for the choices the settings screen offers.
    Q_INVOKABLE static QColor colorOf(Settings::FlashColorChoice choice)
    {
        return QColor::fromRgba(Settings::flashColorArgb(choice));
    }
};
