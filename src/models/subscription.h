#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// One topic filter of a profile with its requested QoS.
struct Subscription {
    QString topic;
    int qos = 0;

    // {"topic": ..., "qos": ...} in that order.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws ProfileFormatError when "topic" is not a text or "qos" not an integer.
    [[nodiscard]] static Subscription fromJson(const nlohmann::ordered_json &map);
};
