#pragma once

#include "l10n/user_text.h"
#include "models/connection_profile.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ActiveProfileIdNotifier;
class StorageService;

// The stored connection profiles, sorted by name; replaced whole after every save and delete.
class ConnectionsNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by App")
    // Each profile as a `connectionProfile` value.
    Q_PROPERTY(QVariantList value READ qmlValue NOTIFY valueChanged)

public:
    // Starts from the stored profiles.
    // `texts`: the language of the error texts views get.
    ConnectionsNotifier(StorageService &storage, ActiveProfileIdNotifier &activeProfileId,
                        TextLookup texts = englishTexts(), QObject *parent = nullptr);

    [[nodiscard]] const QList<ConnectionProfile> &value() const { return m_value; }
    [[nodiscard]] QVariantList qmlValue() const;

    // Stores the profile and its password as one operation: the password first (empty removes it), then
    // the record; when the record cannot be written the earlier password is put back. With
    // `keepStoredPassword` the stored password is left as it is. Then the list is replaced. After a
    // failure the list is read again from the box and the error reaches the caller.
    QCoro::Task<void> save(ConnectionProfile profile, QString password, bool keepStoredPassword = false);
    // Removes the password and the profile (see StorageService::deleteProfile), replaces the list, and
    // clears the active id when it was this profile. After a failure the list is read again from the box.
    QCoro::Task<void> remove(QString id);

    // The stored password of the profile `id`, or none.
    QCoro::Task<std::optional<QString>> readPassword(QString id);

    // For views: resolves with "" on success, else with the error text.
    Q_INVOKABLE QCoro::QmlTask removeFromQml(const QString &id);

signals:
    void valueChanged();

private:
    // After a failed operation: the list shows what the box holds; observers hear of it only when it differs.
    void reload();
    QCoro::Task<void> store(ConnectionProfile profile, QString password, bool keepStoredPassword);

    StorageService &m_storage;
    ActiveProfileIdNotifier &m_activeProfileId;
    TextLookup m_texts;
    QList<ConnectionProfile> m_value;
};
