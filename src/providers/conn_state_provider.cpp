#include "providers/conn_state_provider.h"

#include "services/mqtt_service.h"

ConnStateProvider::ConnStateProvider(MqttService &service, QObject *parent)
    : QObject(parent)
{
    connect(
        &service, &MqttService::stateChanged, this,
        [this](MqttConnState state) {
            m_value = state;
            emit valueChanged();
        },
        Qt::QueuedConnection);
}

QVariant ConnStateProvider::qmlValue() const
{
    return m_value ? QVariant::fromValue(*m_value) : QVariant();
}
