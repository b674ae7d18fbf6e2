#pragma once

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
    // Each profile as a map of its JSON members ("id", "name", ..., "subscriptions": [{topic, qos}]).
    Q_PROPERTY(QVariantList value READ qmlValue NOTIFY valueChanged)

public:
    // Starts from the stored profiles.
    ConnectionsNotifier(StorageService &storage, ActiveProfileIdNotifier &activeProfileId, QObject *parent = nullptr);

    [[nodiscard]] const QList<ConnectionProfile> &value() const { return m_value; }
    [[nodiscard]] const QVariantList &qmlValue() const { return m_qmlValue; }

    // Stores the profile, then its password (empty removes it), then replaces the list. On failure the
    // list keeps its value and the error reaches the caller.
    QCoro::Task<void> save(ConnectionProfile profile, QString password);
    // Removes the profile and its password, replaces the list, and clears the active id when it was this
    // profile.
    QCoro::Task<void> remove(QString id);

    // For views: `profile` is a map of JSON members as in `value`. Each resolves with "" on success, else
    // with the error text.
    Q_INVOKABLE QCoro::QmlTask saveFromQml(const QVariantMap &profile, const QString &password);
    Q_INVOKABLE QCoro::QmlTask removeFromQml(const QString &id);

signals:
    void valueChanged();

private:
    void replace(QList<ConnectionProfile> profiles);
    QCoro::Task<void> saveMap(QVariantMap profile, QString password);

    StorageService &m_storage;
    ActiveProfileIdNotifier &m_activeProfileId;
    QList<ConnectionProfile> m_value;
    QVariantList m_qmlValue;
};
