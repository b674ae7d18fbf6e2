#include "providers/conn_state_provider.h"

#include "services/mqtt_service.h"

ConnStateProvider::ConnStateProvider(MqttService &service, TextLookup texts, QObject *parent)
    : QObject(parent)
    , m_texts(std::move(texts))
{
    connect(
        &service, &MqttService::connectFailed, this, [this](const UserText &reason) { m_failure = reason; },
        Qt::QueuedConnection);
    connect(
        &service, &MqttService::stateChanged, this,
        [this](MqttConnState state) {
            m_value = state;
            emit valueChanged();
            emit descriptionChanged();
        },
        Qt::QueuedConnection);
}

QVariant ConnStateProvider::qmlValue() const
{
    return m_value ? QVariant::fromValue(*m_value) : QVariant();
}

QString ConnStateProvider::description() const
{
    switch (m_value.value_or(MqttConnState::disconnected)) {
    case MqttConnState::connected:
        return m_texts(QStringLiteral("stateConnected"));
    case MqttConnState::connecting:
        return m_texts(QStringLiteral("stateConnecting"));
    case MqttConnState::reconnecting:
        return m_texts(QStringLiteral("stateReconnecting"));
    case MqttConnState::faulted:
        return UserText("stateConnectFailed", {m_failure}).wording(m_texts);
    case MqttConnState::disconnected:
        break;
    }
    return m_texts(QStringLiteral("stateDisconnected"));
}
