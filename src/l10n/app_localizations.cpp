#include "l10n/app_localizations.h"

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/plural_form.h"
#include "l10n/text_keys.h"
#include "utils/language_code.h"

AppLocalizations::AppLocalizations(QString languageCode, TextTable texts)
    : m_languageCode(std::move(languageCode))
{
    for (const auto &[key, text] : texts)
        m_texts.insert(QString::fromUtf8(key), QString::fromUtf8(text));
}

QStringList AppLocalizations::pluralForms(const QString &key) const
{
    QStringList forms;
    for (const char *suffix : pluralKeySuffixes)
        forms.append(text(key + QLatin1String(suffix)));
    return forms;
}

QString AppLocalizations::plural(const QStringList &forms, qint64 n) const
{
    return forms.value(int(pluralForm(m_languageCode, n))).arg(n);
}

const QStringList &AppLocalizations::keys()
{
    static const QStringList keys = [] {
#define TORVIK_KEY_NAME(key) QStringLiteral(#key),
        QStringList names = {TORVIK_TEXT_KEYS(TORVIK_KEY_NAME)};
#undef TORVIK_KEY_NAME
#define TORVIK_COUNTED_KEY_NAMES(key) \
    for (const char *suffix : pluralKeySuffixes) \
        names.append(QStringLiteral(#key) + QLatin1String(suffix));
        TORVIK_COUNTED_TEXT_KEYS(TORVIK_COUNTED_KEY_NAMES)
#undef TORVIK_COUNTED_KEY_NAMES
        return names;
    }();
    return keys;
}

const QStringList &AppLocalizations::supportedLanguages()
{
    static const QStringList languages = {QStringLiteral("en"), QStringLiteral("ru")};
    return languages;
}

bool AppLocalizations::isSupported(const QString &locale)
{
    return supportedLanguages().contains(canonicalLanguageCode(locale));
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale)
{
    const QString language = canonicalLanguageCode(locale);
    if (language == QLatin1String("en"))
        return std::make_unique<AppLocalizationsEn>();
    if (language == QLatin1String("ru"))
        return std::make_unique<AppLocalizationsRu>();
    throw UnsupportedLocaleError("AppLocalizations.delegate failed to load unsupported locale \"" +
                                 locale.toStdString() +
                                 "\". This is most likely a fault in how the localized texts were generated; "
                                 "please report it together with the steps that led to it.");
}
