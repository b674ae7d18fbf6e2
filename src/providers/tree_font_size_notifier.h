#pragma once

#include "providers/setting_holder.h"

#include <QtQml/qqmlregistration.h>

// Font size of the topic tree rows in logical pixels ("treeFontSize"), always within 10 to 22.
class TreeFontSizeNotifier : public SettingHolder<double>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    static constexpr double kMinimum = 10;
    static constexpr double kMaximum = 22;
    static constexpr double kDefault = 14;

    explicit TreeFontSizeNotifier(StorageService &storage, QObject *parent = nullptr);

    // Clamps the size to 10..22 first; the clamped size becomes the value and is what is stored. A size
    // that is not a number is refused.
    QCoro::Task<void> assign(double size);
    Q_INVOKABLE void set(double size) { launch(assign(size)); }

protected:
    QCoro::Task<void> write(double size) override;
    [[nodiscard]] QString refusal(const double &size) const override;

private:
    static double build(const StorageService &storage);
};
