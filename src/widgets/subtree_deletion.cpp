/*
 * Clears a path's retained messages on the broker, then drops the matching topics from the message
 * store. run does nothing unless both the store and the service are set.
 */
#include "widgets/subtree_deletion.h"

#include "providers/messages_notifier.h"
#include "services/mqtt_service.h"

SubtreeDeletion::SubtreeDeletion(QObject *parent)
    : QObject(parent)
{
}

void SubtreeDeletion::run(const QString &path)
{
    if (!m_messages || !m_service)
        return;
    const QStringList topics = m_messages->topicsUnder(path);
    // With no topics, started is skipped, but deleteSubtree and finished(0) still run.
    if (!topics.isEmpty())
        emit started(int(topics.size()));
    for (const QString &topic : topics) {
        try {
            m_service->publish(topic, QString(), 0, true);
        } catch (const std::exception &error) {
            emit failed(m_service->wording(error));
            return;
        }
    }
    m_messages->deleteSubtree(path, topics);
    emit finished(int(topics.size()));
}
