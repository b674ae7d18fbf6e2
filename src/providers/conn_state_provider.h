#pragma once

#include "l10n/user_text.h"
#include "services/mqtt_conn_state.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MqttService;

// The connection state for the screens: no value until the service emits its first state after this
// holder was created, then always the latest one; with it, the state in words and, after a failed connect,
// its cause.
class ConnStateProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by App")
    // The MqttConnState, or undefined before the first state.
    Q_PROPERTY(QVariant value READ qmlValue NOTIFY valueChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)
    // "Connected", "Reconnecting…", "Connection failed: " and the cause …, in the language shown.
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)

public:
    // `texts`: the language of the description.
    ConnStateProvider(MqttService &service, TextLookup texts, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<MqttConnState> &value() const { return m_value; }
    [[nodiscard]] QVariant qmlValue() const;
    // False while there is no value.
    [[nodiscard]] bool connected() const { return m_value == MqttConnState::connected; }
    [[nodiscard]] QString description() const;

signals:
    void valueChanged();
    // Also when the language shown changes.
    void descriptionChanged();

private:
    TextLookup m_texts;
    std::optional<MqttConnState> m_value;
    // Why the latest connect failed; shown while the state is faulted.
    UserText m_failure;
};
