#pragma once

#include <stdexcept>
#include <string>

// An operation was asked for in a state that does not allow it; the text reads "Bad state: " + the reason.
class StateError : public std::logic_error {
public:
    explicit StateError(const std::string &reason)
        : std::logic_error("Bad state: " + reason)
    {
    }
};
