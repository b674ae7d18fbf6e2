#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <nlohmann/json.hpp>

// One topic filter of a profile with its requested QoS.
struct Subscription {
    Q_GADGET
    Q_PROPERTY(QString topic MEMBER topic CONSTANT)
    Q_PROPERTY(int qos MEMBER qos CONSTANT)

public:
    QString topic;
    int qos = 0;

    friend bool operator==(const Subscription &, const Subscription &) = default;

    // {"topic": ..., "qos": ...} in that order.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws ProfileFormatError when "topic" is not a text or "qos" not an integer.
    [[nodiscard]] static Subscription fromJson(const nlohmann::ordered_json &map);
};

// Each subscription as a QVariant of its own, in order: how QML gets a list of them.
[[nodiscard]] QVariantList subscriptionsForQml(const QList<Subscription> &subscriptions);
