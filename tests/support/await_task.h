#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>

// Runs the task to its end in a nested event loop; the text of the error it raised, or none.
inline std::optional<QString> awaitTask(QCoro::Task<void> task)
{
    std::optional<QString> error;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
    }());
    return error;
}
