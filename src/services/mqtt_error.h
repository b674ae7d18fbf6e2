#pragma once

#include "l10n/user_error.h"

// A failure of the broker session (connect, subscribe, publish) whose text names the cause for the user.
class MqttError : public UserError {
public:
    using UserError::UserError;
};

// A connect that a disconnect or a newer connect superseded: nothing went wrong, and views show nothing.
class MqttCancelled : public MqttError {
public:
    MqttCancelled()
        : MqttError(UserText::verbatim(QStringLiteral("cancelled")))
    {
    }
};
