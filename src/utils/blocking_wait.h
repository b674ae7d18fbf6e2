#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

// Runs a task to completion in a nested event loop and returns its result, rethrowing its error.
// (QCoro::waitFor never returns when the awaited task throws.)
namespace detail {

template<typename T>
QCoro::Task<> runCapturing(QCoro::Task<T> &task, QEventLoop &loop, bool &done, std::exception_ptr &error,
                           std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> &result)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result = true;
        } else {
            result = co_await task;
        }
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

template<typename T>
T blockingWait(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = detail::runCapturing(task, loop, done, error, result);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
