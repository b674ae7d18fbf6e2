#include "l10n/language_choice.h"

#include "l10n/app_localizations.h"
#include "utils/language_code.h"

QString chooseLanguage(const std::optional<QString> &storedLanguage, const QStringList &systemLanguages)
{
    const QString &fallback = AppLocalizations::supportedLanguages().constFirst();
    if (storedLanguage && !storedLanguage->isEmpty())
        return AppLocalizations::isSupported(*storedLanguage) ? canonicalLanguageCode(*storedLanguage) : fallback;
    for (const QString &language : systemLanguages) {
        if (AppLocalizations::isSupported(language))
            return canonicalLanguageCode(language);
    }
    return fallback;
}
