#pragma once

#include "models/connection_profile.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ActiveProfileProvider;

// The topic filters of the active profile (its own list, shared), or an empty list without one.
class SubscriptionsProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by App")
    // Each subscription as a `subscription` value.
    Q_PROPERTY(QVariantList value READ qmlValue NOTIFY valueChanged)
    // Whether the active profile has at least one topic filter.
    Q_PROPERTY(bool hasSubscriptions READ hasSubscriptions NOTIFY valueChanged)

public:
    explicit SubscriptionsProvider(const ActiveProfileProvider &activeProfile, QObject *parent = nullptr);

    [[nodiscard]] const SubscriptionList &value() const { return m_value; }
    [[nodiscard]] QVariantList qmlValue() const;
    [[nodiscard]] bool hasSubscriptions() const { return m_value && !m_value->isEmpty(); }

signals:
    void valueChanged();

private:
    [[nodiscard]] SubscriptionList compute() const;
    void recompute();

    const ActiveProfileProvider &m_activeProfile;
    SubscriptionList m_value;
};
