#pragma once

#include "l10n/user_text.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class StorageService;

// The id of the profile the user last connected to and has not left; remembered across runs.
class ActiveProfileIdNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by App")
    // The id text, or undefined when no profile is active.
    Q_PROPERTY(QVariant value READ qmlValue NOTIFY valueChanged)

public:
    // Starts from the stored "activeProfileId".
    // `texts`: the language of the error texts views get.
    explicit ActiveProfileIdNotifier(StorageService &storage, TextLookup texts = englishTexts(),
                                     QObject *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &value() const { return m_value; }
    [[nodiscard]] QVariant qmlValue() const;

    // Replaces the value at once, then stores it (none deletes the stored id). A failed write leaves the
    // new value in effect and reaches the caller.
    QCoro::Task<void> setId(std::optional<QString> id);
    // For views: `id` is a text or null/undefined; resolves with "" on success, else the error text.
    Q_INVOKABLE QCoro::QmlTask setIdFromQml(const QVariant &id);

signals:
    void valueChanged();

private:
    StorageService &m_storage;
    TextLookup m_texts;
    std::optional<QString> m_value;
};
