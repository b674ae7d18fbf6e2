#pragma once

#include <QCoroTask>
#include <optional>

// Runs a nested event loop until `task` completes and returns its result, rethrowing its error.
// (QCoro::waitFor never returns when the awaited task throws.)
void blockOn(QCoro::Task<> task);

template<typename T>
QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T> &result)
{
    result = co_await std::move(task);
}

template<typename T>
T blockOn(QCoro::Task<T> task)
{
    std::optional<T> result;
    blockOn(storeResult(std::move(task), result));
    return std::move(*result);
}
