#pragma once

#include "l10n/user_text.h"
#include "models/connection_profile.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ConnectionsNotifier;
class LocalizedTexts;
Q_MOC_INCLUDE("l10n/localized_texts.h")
Q_MOC_INCLUDE("providers/connections_notifier.h")

// The connection editor's state and rules: one property per field of the form, the error text of each checked
// field, and saving. The text fields hold what the user typed and reach a profile only in `save`, after the checks
// have passed; the switches, drop-downs and the subscription list are the working profile's values. Nothing is
// stored before `save`; a form that is dropped discards every change.
class ConnectionForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Where the profile and its password are read and stored.
    Q_PROPERTY(ConnectionsNotifier *connections MEMBER m_connections NOTIFY connectionsChanged)
    // The language of the error texts; they follow a change of language.
    Q_PROPERTY(LocalizedTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    // True unless the form was started on a stored profile.
    Q_PROPERTY(bool isNew READ isNew NOTIFY loadedChanged)
    // True once the stored password has been read (at once for a new profile).
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

    // The text fields, as typed.
    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    Q_PROPERTY(QString host MEMBER m_host NOTIFY hostChanged)
    Q_PROPERTY(QString port MEMBER m_port NOTIFY portChanged)
    Q_PROPERTY(QString clientId MEMBER m_clientId NOTIFY clientIdChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY usernameChanged)
    // Editing it means the user chose the password: see `save`.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString keepAlive MEMBER m_keepAlive NOTIFY keepAliveChanged)
    Q_PROPERTY(QString reconnectDelay MEMBER m_reconnectDelay NOTIFY reconnectDelayChanged)
    Q_PROPERTY(QString wsPath MEMBER m_wsPath NOTIFY wsPathChanged)
    Q_PROPERTY(QString willTopic MEMBER m_willTopic NOTIFY willTopicChanged)
    Q_PROPERTY(QString willPayload MEMBER m_willPayload NOTIFY willPayloadChanged)

    // The switches and drop-downs.
    Q_PROPERTY(MqttProtocolNs::MqttProtocol protocol MEMBER m_protocol NOTIFY protocolChanged)
    Q_PROPERTY(bool cleanSession MEMBER m_cleanSession NOTIFY cleanSessionChanged)
    Q_PROPERTY(bool autoReconnect MEMBER m_autoReconnect NOTIFY autoReconnectChanged)
    Q_PROPERTY(bool useTls MEMBER m_useTls NOTIFY useTlsChanged)
    Q_PROPERTY(bool useWebsocket MEMBER m_useWebsocket NOTIFY useWebsocketChanged)
    Q_PROPERTY(int willQos MEMBER m_willQos NOTIFY willQosChanged)
    Q_PROPERTY(bool willRetain MEMBER m_willRetain NOTIFY willRetainChanged)

    // The subscriptions, each a `subscription` value, and the topic filter and QoS of the next one to add.
    Q_PROPERTY(QVariantList subscriptions READ subscriptions NOTIFY subscriptionsChanged)
    Q_PROPERTY(QString newTopic MEMBER m_newTopic NOTIFY newTopicChanged)
    Q_PROPERTY(int newQos MEMBER m_newQos NOTIFY newQosChanged)

    // What is wrong with a field since the last save (the topic filter: since the last attempt to add one); empty
    // when nothing is.
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString hostError READ hostError NOTIFY errorsChanged)
    Q_PROPERTY(QString portError READ portError NOTIFY errorsChanged)
    Q_PROPERTY(QString keepAliveError READ keepAliveError NOTIFY errorsChanged)
    Q_PROPERTY(QString reconnectDelayError READ reconnectDelayError NOTIFY errorsChanged)
    Q_PROPERTY(QString topicError READ topicError NOTIFY errorsChanged)

public:
    explicit ConnectionForm(QObject *parent = nullptr);

    [[nodiscard]] LocalizedTexts *texts() const { return m_texts; }
    void setTexts(LocalizedTexts *texts);
    [[nodiscard]] bool isNew() const { return m_isNew; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] const QString &password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] QVariantList subscriptions() const;
    [[nodiscard]] QString nameError() const { return wording(m_errors.name); }
    [[nodiscard]] QString hostError() const { return wording(m_errors.host); }
    [[nodiscard]] QString portError() const { return wording(m_errors.port); }
    [[nodiscard]] QString keepAliveError() const { return wording(m_errors.keepAlive); }
    [[nodiscard]] QString reconnectDelayError() const { return wording(m_errors.reconnectDelay); }
    [[nodiscard]] QString topicError() const { return wording(m_errors.topic); }

    // Starts a new profile: a blank one with a fresh id that subscribes to everything ("#" at QoS 0), so that it
    // shows live data at once.
    Q_INVOKABLE void startNew();
    // Starts on the stored `profile` and reads its password. Resolves with "" once the password is in the form, or
    // with the error text when it could not be read; the password field then stays empty, and a save that never
    // edited it keeps the stored password.
    Q_INVOKABLE QCoro::QmlTask edit(const ConnectionProfile &profile);
    // Appends a subscription of the trimmed new topic at the new QoS, after removing any with the same topic, so the
    // topic moves to the end with its new QoS, and empties the new topic. A topic that is not a valid filter is not
    // added and gets its error; a blank one adds nothing and is no error.
    Q_INVOKABLE void addSubscription();
    // Removes every subscription with exactly this topic.
    Q_INVOKABLE void removeSubscription(const QString &topic);
    // Checks the name, host, port, keep-alive and reconnect delay (an empty keep-alive or reconnect delay means 60
    // and 5 seconds) and, when they pass, stores the profile with the password as typed. Resolves with {saved,
    // error}: saved true once stored; saved false and an empty error when a check failed (the fields' errors say
    // which); saved false and the error text when storing failed.
    Q_INVOKABLE QCoro::QmlTask save();
    // True when a field, switch, drop-down or the subscription list differs from what the form was started on (the
    // stored profile with its password as read, or the new profile), so leaving now would lose a change.
    Q_INVOKABLE bool hasUnsavedChanges() const;

signals:
    void connectionsChanged();
    void textsChanged();
    void loadedChanged();
    void errorsChanged();
    void nameChanged();
    void hostChanged();
    void portChanged();
    void clientIdChanged();
    void usernameChanged();
    void passwordChanged();
    void keepAliveChanged();
    void reconnectDelayChanged();
    void wsPathChanged();
    void willTopicChanged();
    void willPayloadChanged();
    void protocolChanged();
    void cleanSessionChanged();
    void autoReconnectChanged();
    void useTlsChanged();
    void useWebsocketChanged();
    void willQosChanged();
    void willRetainChanged();
    void subscriptionsChanged();
    void newTopicChanged();
    void newQosChanged();

private:
    // The message key of what is wrong with each checked field; empty when nothing is.
    struct Errors {
        QString name, host, port, keepAlive, reconnectDelay, topic;
        friend bool operator==(const Errors &, const Errors &) = default;
    };

    // What the user can change, as the form holds it.
    struct Values {
        QString name, host, port, clientId, username, password, keepAlive, reconnectDelay, wsPath, willTopic,
            willPayload;
        MqttProtocol protocol = MqttProtocol::v311;
        bool cleanSession = true, autoReconnect = true, useTls = false, useWebsocket = false;
        int willQos = 0;
        bool willRetain = false;
        QList<Subscription> subscriptions;
        friend bool operator==(const Values &, const Values &) = default;
    };

    [[nodiscard]] Values values() const;
    // Puts the profile's values into the fields; the password is empty and no field has an error.
    void load(const ConnectionProfile &profile);
    void setState(bool isNew, bool loaded);
    // Sets the error of each checked field; true when none has one.
    bool validate();
    void setErrors(const Errors &errors);
    void setSubscriptions(QList<Subscription> subscriptions);
    [[nodiscard]] ConnectionProfile profileToSave() const;
    [[nodiscard]] TextLookup lookup() const;
    [[nodiscard]] QString wording(const QString &key) const;
    QCoro::Task<QString> readPassword(QString id);
    QCoro::Task<QVariantMap> store();

    QPointer<ConnectionsNotifier> m_connections;
    QPointer<LocalizedTexts> m_texts;
    QMetaObject::Connection m_textsConnection;
    bool m_isNew = true;
    bool m_loaded = false;
    // The profile the form started from: its id and whatever the form does not show.
    ConnectionProfile m_profile;
    QString m_name, m_host, m_port, m_clientId, m_username, m_password, m_keepAlive, m_reconnectDelay, m_wsPath,
        m_willTopic, m_willPayload;
    // Whether reading the stored password failed, and whether the user has edited the password since.
    bool m_passwordUnreadable = false;
    bool m_passwordEdited = false;
    MqttProtocol m_protocol = MqttProtocol::v311;
    bool m_cleanSession = true, m_autoReconnect = true, m_useTls = false, m_useWebsocket = false;
    int m_willQos = 0;
    bool m_willRetain = false;
    SubscriptionList m_subscriptions = std::make_shared<const QList<Subscription>>();
    QString m_newTopic;
    int m_newQos = 0;
    Errors m_errors;
    // The values once the form was loaded: what `hasUnsavedChanges` compares with.
    Values m_initial;
};
