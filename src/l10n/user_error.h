#pragma once

#include "l10n/user_text.h"

#include <exception>
#include <stdexcept>

// A failure whose text the user may see: what() is its English text, for log lines, and text() its words
// for whichever language is shown.
class UserError : public std::runtime_error
{
public:
    explicit UserError(UserText text);

    [[nodiscard]] const UserText &text() const { return m_text; }

private:
    UserText m_text;
};

// The text of `error`: a UserError's own, any other error's words as they are.
[[nodiscard]] UserText textOf(const std::exception &error);
// The text of `error` for the user: a UserError in the language of `texts`, any other error as it says.
[[nodiscard]] QString errorText(const std::exception &error, const TextLookup &texts);
