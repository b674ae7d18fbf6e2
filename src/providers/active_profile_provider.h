#pragma once

#include "models/connection_profile.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ActiveProfileIdNotifier;
class ConnectionsNotifier;

// The active profile: the first stored profile whose id is the active id, or none. Recomputed whenever
// the list or the active id is replaced.
class ActiveProfileProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by App")
    // The profile as a `connectionProfile` value, or undefined.
    Q_PROPERTY(QVariant value READ qmlValue NOTIFY valueChanged)

public:
    ActiveProfileProvider(const ConnectionsNotifier &connections, const ActiveProfileIdNotifier &activeProfileId,
                          QObject *parent = nullptr);

    [[nodiscard]] const std::optional<ConnectionProfile> &value() const { return m_value; }
    [[nodiscard]] QVariant qmlValue() const;

signals:
    void valueChanged();

private:
    [[nodiscard]] std::optional<ConnectionProfile> compute() const;
    void recompute();

    const ConnectionsNotifier &m_connections;
    const ActiveProfileIdNotifier &m_activeProfileId;
    std::optional<ConnectionProfile> m_value;
};
