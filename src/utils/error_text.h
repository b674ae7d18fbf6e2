#pragma once

#include "l10n/user_text.h"

#include <QCoroTask>
#include <QString>

// Awaits `task` for a view: resolves with "" when it succeeded, else with the text of its error in the
// language of `texts`.
[[nodiscard]] QCoro::Task<QString> errorTextOf(QCoro::Task<> task, TextLookup texts);
