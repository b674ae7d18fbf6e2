#include "l10n/user_error.h"

UserError::UserError(UserText text)
    : std::runtime_error(text.english().toStdString())
    , m_text(std::move(text))
{
}

UserText textOf(const std::exception &error)
{
    if (const auto *told = dynamic_cast<const UserError *>(&error))
        return told->text();
    return UserText::verbatim(QString::fromUtf8(error.what()));
}

QString errorText(const std::exception &error, const TextLookup &texts)
{
    return textOf(error).wording(texts);
}
