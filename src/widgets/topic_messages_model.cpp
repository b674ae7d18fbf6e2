/*
 * Narrows MessageListModel to one topic. collect reads that topic's records from the snapshot's
 * byTopic map. affects asks for a refresh only on a structural change or when this topic is among
 * the dirty ones.
 */
#include "widgets/topic_messages_model.h"

TopicMessagesModel::TopicMessagesModel(QObject *parent)
    : MessageListModel(shownRecords, parent)
{
}

void TopicMessagesModel::setTopic(const QString &topic)
{
    if (topic == m_topic)
        return;
    m_topic = topic;
    emit topicChanged();
    reload();
}

qsizetype TopicMessagesModel::collect(const MessagesState &snapshot, qsizetype limit,
                                      std::vector<const MqttMessageRecordPtr *> &out) const
{
    // An empty topic collects nothing.
    return m_topic.isEmpty() ? 0 : collectFrom(snapshot.byTopic->find(m_topic), limit, out);
}

bool TopicMessagesModel::affects(const MessagesState &snapshot) const
{
    return !m_topic.isEmpty() && (snapshot.structuralChange || snapshot.dirtyTopics.contains(m_topic));
}
