#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MessagesNotifier;
class MqttService;

// Deletes a path and everything stored under it: an empty retained QoS 0 message to each stored topic at or under the
// path (so the broker forgets its retained messages), then the topics leave the store. A publish that fails stops the
// deletion there and leaves the store as it was.
class SubtreeDeletion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MessagesNotifier *messages MEMBER m_messages NOTIFY messagesChanged)
    Q_PROPERTY(MqttService *service MEMBER m_service NOTIFY serviceChanged)

public:
    explicit SubtreeDeletion(QObject *parent = nullptr);

    // Runs the deletion of `path`: started, then finished or failed.
    Q_INVOKABLE void run(const QString &path);

signals:
    void messagesChanged();
    void serviceChanged();
    // Before the first publish: how many stored topics will be deleted.
    void started(int count);
    // The topics left the store.
    void finished(int count);
    // A publish failed with `error`; the store is unchanged.
    void failed(const QString &error);

private:
    QPointer<MessagesNotifier> m_messages;
    QPointer<MqttService> m_service;
};
