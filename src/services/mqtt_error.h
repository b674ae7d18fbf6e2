#pragma once

#include <stdexcept>

// A failure of the broker session (connect, subscribe, publish) whose message names the cause for the user.
class MqttError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A connect that a disconnect or a newer connect superseded: nothing went wrong, and views show nothing.
class MqttCancelled : public MqttError {
public:
    MqttCancelled()
        : MqttError("cancelled")
    {
    }
};
