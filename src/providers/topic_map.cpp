#include "providers/topic_map.h"

const TopicRecords *TopicMap::find(const QString &topic) const
{
    const auto *at = m_index.find(topic);
    return at ? &(*at)->records : nullptr;
}

TopicMap::Entry &TopicMap::findOrInsert(const QString &topic)
{
    if (const auto *at = m_index.find(topic))
        return **at;
    m_entries.emplace_back(topic);
    return *m_index.insert(topic, std::prev(m_entries.end()));
}

TopicMap::Entry *TopicMap::findEntry(const QString &topic)
{
    const auto *at = m_index.find(topic);
    return at ? &**at : nullptr;
}

bool TopicMap::remove(const QString &topic)
{
    const auto *at = m_index.find(topic);
    if (!at)
        return false;
    m_entries.erase(*at);
    m_index.remove(topic);
    return true;
}
