#pragma once

#include "widgets/message_list_model.h"

// The messages section of the tree view's right panel: the selected topic's records, newest first, the first 50 of
// them, or only the newest in the latest mode. totalCount is the topic's whole list (the n of "Messages (n)"). A new
// topic reloads the rows; flushes that bring records to other topics pass by.
class TopicMessagesModel : public MessageListModel
{
    Q_OBJECT
    QML_ELEMENT
    // Empty while no path is selected.
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY topicChanged)

public:
    static constexpr qsizetype shownRecords = 50;

    explicit TopicMessagesModel(QObject *parent = nullptr);

    [[nodiscard]] const QString &topic() const { return m_topic; }
    void setTopic(const QString &topic);

signals:
    void topicChanged();

protected:
    qsizetype collect(const MessagesState &snapshot, qsizetype limit,
                      std::vector<const MqttMessageRecordPtr *> &out) const override;
    [[nodiscard]] bool affects(const MessagesState &snapshot) const override;

private:
    QString m_topic;
};
