#pragma once

#include "providers/setting_notifier.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The chosen interface language ("locale") by language code alone; none leaves the choice to the desktop's
// preferred languages. QML sees none as an empty text.
class LocaleNotifier : public SettingHolder<std::optional<QString>>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(QString value READ languageCode NOTIFY valueChanged)

public:
    explicit LocaleNotifier(StorageService &storage, QObject *parent = nullptr);

    [[nodiscard]] QString languageCode() const { return value().value_or(QString()); }
    // Stores the language code in canonical form ("iw" becomes "he"); none removes the stored language.
    QCoro::Task<void> assign(std::optional<QString> language);
    // An empty code chooses none.
    Q_INVOKABLE void set(const QString &languageCode);

protected:
    QCoro::Task<void> write(std::optional<QString> language) override;

private:
    static std::optional<QString> build(const StorageService &storage);
};
