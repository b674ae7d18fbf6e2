#include "utils/language_code.h"

#include <QLocale>
#include <QRegularExpression>

QString canonicalLanguageCode(const QString &localeName)
{
    const qsizetype end = localeName.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
    const QString code = localeName.left(end).toLower();
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    return QLocale::languageToCode(language);
}
