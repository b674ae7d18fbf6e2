/*
 * Hands the trimmed text to reindentJson as UTF-8 and returns the indented result, or the text as
 * given when it is blank or reindentJson yields nothing.
 */
#include "widgets/json_text.h"

#include "utils/json_reindent.h"

JsonText::JsonText(QObject *parent)
    : QObject(parent)
{
}

QString JsonText::beautify(const QString &text)
{
    const QByteArray json = text.trimmed().toUtf8();
    if (json.isEmpty())
        return text;
    const std::optional<IndentedJson> indented = reindentJson(std::string_view(json.constData(), json.size()));
    return indented ? QString::fromStdString(indented->text) : text;
}
