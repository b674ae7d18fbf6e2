#pragma once

#include "services/mqtt_conn_state.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MqttService;

// The connection state for the screens: no value until the service emits its first state after this
// holder was created, then always the latest one.
class ConnStateProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by App")
    // The MqttConnState, or undefined before the first state.
    Q_PROPERTY(QVariant value READ qmlValue NOTIFY valueChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)

public:
    explicit ConnStateProvider(MqttService &service, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<MqttConnState> &value() const { return m_value; }
    [[nodiscard]] QVariant qmlValue() const;
    // False while there is no value.
    [[nodiscard]] bool connected() const { return m_value == MqttConnState::connected; }

signals:
    void valueChanged();

private:
    std::optional<MqttConnState> m_value;
};
