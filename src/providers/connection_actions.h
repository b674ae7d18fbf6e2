#pragma once

#include "l10n/user_text.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ActiveProfileIdNotifier;
class ConnectionsNotifier;
class MqttService;
class StorageService;
class SubscriptionsProvider;

// Starts and ends the broker connection on the user's behalf: makes the chosen profile active, clears the
// message store, connects with the stored password and subscribes the profile's topic filters. A newer
// connectTo or a disconnect supersedes one under way: it then throws MqttCancelled and changes nothing more.
class ConnectionActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by App")

public:
    // Empties the message store before a new connection.
    using ResetMessages = std::function<void()>;

    ConnectionActions(ConnectionsNotifier &connections, ActiveProfileIdNotifier &activeProfileId,
                      const SubscriptionsProvider &subscriptions, StorageService &storage, MqttService &service,
                      ResetMessages resetMessages, TextLookup texts, QObject *parent = nullptr);

    // Completes once connected and subscribed. Throws StateError ("Bad state: profile not found") before
    // changing anything when no profile has the id; MqttCancelled when superseded; otherwise the service's
    // error, unchanged.
    QCoro::Task<void> connectTo(QString id);
    QCoro::Task<void> disconnect();

    // For views: resolve with "" on success (and when a newer action superseded the connect), else with the
    // error text in the language of the texts given at construction.
    Q_INVOKABLE QCoro::QmlTask connectToFromQml(const QString &id);
    Q_INVOKABLE QCoro::QmlTask disconnectFromQml();

private:
    void resubscribeAll();

    ConnectionsNotifier &m_connections;
    ActiveProfileIdNotifier &m_activeProfileId;
    const SubscriptionsProvider &m_subscriptions;
    StorageService &m_storage;
    MqttService &m_service;
    ResetMessages m_resetMessages;
    TextLookup m_texts;
    // The identity of the latest connectTo or disconnect.
    quint64 m_attempt = 0;
};
