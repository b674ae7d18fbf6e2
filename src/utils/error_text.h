#pragma once

#include <QCoroTask>
#include <QString>

// Awaits `task` for a view: resolves with "" when it succeeded, else with the text of its error.
[[nodiscard]] QCoro::Task<QString> errorTextOf(QCoro::Task<> task);
