#include "utils/error_text.h"

#include <exception>

QCoro::Task<QString> errorTextOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}
