#include "l10n/user_text.h"

#include "l10n/app_localizations_en.h"

const TextLookup &englishTexts()
{
    static const AppLocalizationsEn english;
    static const TextLookup lookup = [](const QString &key) { return english.text(key); };
    return lookup;
}

UserText::UserText(const char *key, std::vector<UserText> values)
    : m_key(QString::fromLatin1(key))
    , m_values(std::move(values))
{
}

UserText UserText::verbatim(QString text)
{
    UserText made;
    made.m_verbatim = std::move(text);
    return made;
}

UserText UserText::number(qint64 value)
{
    return verbatim(QString::number(value));
}

QString UserText::wording(const TextLookup &texts) const
{
    if (m_key.isEmpty())
        return m_verbatim;
    QString pattern = texts(m_key);
    if (pattern.isEmpty())
        pattern = englishTexts()(m_key);
    // One pass, so that a value holding "%1" is never filled in again.
    QString words;
    words.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            const auto index = size_t(pattern.at(i + 1).digitValue() - 1);
            if (index < m_values.size()) {
                words += m_values[index].wording(texts);
                ++i;
                continue;
            }
        }
        words += c;
    }
    return words;
}
