/*
 * Checks the session applies to QoS values, publish topics, new filters and SUBACK reason codes.
 */
#include "services/mqtt_topic_rules.h"

#include "models/topic_filter.h"

#include <algorithm>

int clampQos(int qos)
{
    return std::clamp(qos, 0, 2);
}

bool isPublishableTopic(const QString &topic)
{
    return !topic.isEmpty() && !topic.contains(QLatin1Char('#')) && !topic.contains(QLatin1Char('+'));
}

bool isNewTopicFilter(const QList<Subscription> &held, const QString &filter)
{
    // Duplicates are found by exact text, so "a/b" and "a/b/" are different filters.
    return isValidTopicFilter(filter)
        && std::none_of(held.cbegin(), held.cend(), [&](const Subscription &each) { return each.topic == filter; });
}

bool isRefusedSubscription(int reasonCode)
{
    return reasonCode >= 0x80;
}
