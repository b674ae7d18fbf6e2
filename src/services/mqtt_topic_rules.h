#pragma once

#include "models/subscription.h"

#include <QList>
#include <QString>

// The QoS a message or subscription goes with: values outside 0..2 are clamped to the nearest level.
[[nodiscard]] int clampQos(int qos);
// True when a message may be published to `topic`: not empty and without a wildcard.
[[nodiscard]] bool isPublishableTopic(const QString &topic);
// True when `filter` is a valid topic filter that none of `held` subscribes already.
[[nodiscard]] bool isNewTopicFilter(const QList<Subscription> &held, const QString &filter);
// True when a SUBACK reason code refuses the filter it answers (0x80 and above).
[[nodiscard]] bool isRefusedSubscription(int reasonCode);
