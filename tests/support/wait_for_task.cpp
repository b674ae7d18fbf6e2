#include "support/wait_for_task.h"

#include <exception>

namespace {

QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr &failure)
{
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace

void waitForTask(QCoro::Task<void> task)
{
    std::exception_ptr failure;
    QCoro::waitFor(capture(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
}
