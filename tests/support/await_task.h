#pragma once

#include "utils/blocking_wait.h"

#include <QString>
#include <exception>
#include <optional>

// Runs the task to its end in a nested event loop; the text of the error it raised, or none.
inline std::optional<QString> awaitTask(QCoro::Task<> task)
{
    try {
        blockingWait(std::move(task));
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return std::nullopt;
}
