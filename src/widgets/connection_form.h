#pragma once

#include "models/connection_profile.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The connection editor's working copy of a profile and the editor's rules. Switches, drop-downs and the subscription
// list change the working copy at once; the text fields reach a profile only through `profileToSave`, after `validate`
// has passed. Nothing here is stored: saving is the caller's step.
class ConnectionForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The working profile as a map of its JSON members.
    Q_PROPERTY(QVariantMap profile READ profile NOTIFY profileChanged)
    // True when the form was started without a profile.
    Q_PROPERTY(bool isNew READ isNew NOTIFY profileChanged)

public:
    explicit ConnectionForm(QObject *parent = nullptr);

    [[nodiscard]] QVariantMap profile() const;
    [[nodiscard]] bool isNew() const { return m_isNew; }
    [[nodiscard]] const ConnectionProfile &working() const { return m_profile; }

    // Starts from `profile` (a map of JSON members), or, when it is null or undefined, from a blank profile with a
    // fresh id that subscribes to everything ("#" at QoS 0), so that a new profile shows live data at once.
    Q_INVOKABLE void start(const QVariant &profile);
    // Replaces one member of the working profile ("useTls", "protocol", "willQos", ...).
    Q_INVOKABLE void setField(const QString &member, const QVariant &value);
    // Appends a subscription of the trimmed topic with `qos`, after removing any with the same topic, so the topic
    // moves to the end with its new QoS. False, changing nothing, when the trimmed topic is empty or not a valid
    // topic filter.
    Q_INVOKABLE bool addSubscription(const QString &topic, int qos);
    // The message key of why the trimmed topic cannot be added ("topicFilterInvalid"); empty when it can, or when
    // it is empty (which adds nothing and is no error).
    Q_INVOKABLE static QString topicError(const QString &topic);
    // Removes every subscription with exactly this topic.
    Q_INVOKABLE void removeSubscription(const QString &topic);

    // The message key of each failing field ("nameRequired", "hostRequired", "portInvalid", "keepAliveInvalid",
    // "reconnectDelayInvalid") under "name", "host", "port", "keepAlive" and "reconnectDelay"; a passing field is
    // absent. Empty when the form may be saved. An empty keep-alive or reconnect delay passes (it means the default).
    Q_INVOKABLE static QVariantMap validate(const QString &name, const QString &host, const QString &port,
                                            const QString &keepAlive, const QString &reconnectDelay);
    // The profile to store: the working profile with the fields' texts, as a map of JSON members. `fields` holds the
    // texts under the member names: name, host, port, clientId, username, keepAliveSeconds, reconnectDelaySeconds,
    // wsPath, willTopic, willPayload.
    Q_INVOKABLE QVariantMap profileToSave(const QVariantMap &fields) const;

signals:
    void profileChanged();

private:
    void replace(ConnectionProfile profile);

    ConnectionProfile m_profile;
    bool m_isNew = true;
};
