#include "providers/topic_map.h"

const TopicRecords *TopicMap::find(const QString &topic) const
{
    const auto it = m_index.constFind(topic);
    return it == m_index.cend() ? nullptr : &(*it)->records;
}

TopicMap::Entry &TopicMap::findOrInsert(const QString &topic)
{
    auto it = m_index.find(topic);
    if (it == m_index.end()) {
        m_entries.emplace_back(topic);
        it = m_index.insert(topic, std::prev(m_entries.end()));
    }
    return **it;
}

TopicMap::Entry *TopicMap::findEntry(const QString &topic)
{
    const auto it = m_index.find(topic);
    return it == m_index.end() ? nullptr : &**it;
}

bool TopicMap::remove(const QString &topic)
{
    const auto it = m_index.find(topic);
    if (it == m_index.end())
        return false;
    m_entries.erase(*it);
    m_index.erase(it);
    return true;
}
