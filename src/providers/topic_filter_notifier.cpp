#include "providers/topic_filter_notifier.h"

TopicFilterNotifier::TopicFilterNotifier(QObject *parent)
    : QObject(parent)
{
}

void TopicFilterNotifier::set(const QString &text)
{
    if (text == m_value)
        return;
    m_value = text;
    emit valueChanged();
}

QString TopicFilterNotifier::normalized(const QString &text)
{
    return text.trimmed().toLower();
}

bool TopicFilterNotifier::matches(const QString &topic, const QString &normalizedFilter)
{
    return normalizedFilter.isEmpty() || matchesLowerCase(topic.toLower(), normalizedFilter);
}

bool TopicFilterNotifier::matchesLowerCase(const QString &lowerCaseTopic, const QString &normalizedFilter)
{
    return lowerCaseTopic.contains(normalizedFilter);
}
