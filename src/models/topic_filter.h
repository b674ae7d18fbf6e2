#pragma once

#include <QString>

// True when `filter` is a topic filter MQTT accepts: not empty, no NUL character, '#' only as the whole last
// level and '+' only ever as a whole level. Empty levels are allowed ("a//b", "/a").
[[nodiscard]] bool isValidTopicFilter(const QString &filter);
