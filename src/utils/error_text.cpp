#include "utils/error_text.h"

#include "l10n/user_error.h"

#include <exception>

QCoro::Task<QString> errorTextOf(QCoro::Task<> task, TextLookup texts)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        co_return errorText(error, texts);
    }
    co_return QString();
}
