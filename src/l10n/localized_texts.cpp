#include "l10n/localized_texts.h"

#include "l10n/language_choice.h"
#include "providers/locale_notifier.h"

LocalizedTexts::LocalizedTexts(LocaleNotifier &locale, QStringList systemLanguages, QObject *parent)
    : QObject(parent)
    , m_locale(locale)
    , m_systemLanguages(std::move(systemLanguages))
{
    load();
    connect(&m_locale, &SettingNotifier::valueChanged, this, &LocalizedTexts::load);
}

void LocalizedTexts::load()
{
    const QString language = chooseLanguage(m_locale.value(), m_systemLanguages);
    if (m_localizations && m_localizations->languageCode() == language)
        return;
    m_localizations = lookupAppLocalizations(language);
    emit languageChanged();
}
