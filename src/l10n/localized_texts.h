#pragma once

#include "l10n/app_localizations.h"

#include <QQmlPropertyMap>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class LocaleNotifier;

// The texts QML shows, one entry per message key (`App.texts.disconnect`), in the language chosen from the
// stored language and the system's preferred languages. When the stored language changes every entry is
// replaced in one go, so every visible text switches language at once.
class LocalizedTexts : public QQmlPropertyMap
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)

public:
    // `systemLanguages`: the system's preferred languages, most preferred first.
    LocalizedTexts(LocaleNotifier &locale, QStringList systemLanguages, QObject *parent = nullptr);

    // The language of the texts shown: "en" or "ru".
    [[nodiscard]] QString languageCode() const { return m_localizations->languageCode(); }
    [[nodiscard]] const AppLocalizations &localizations() const { return *m_localizations; }

signals:
    void languageChanged();

private:
    void load();

    LocaleNotifier &m_locale;
    QStringList m_systemLanguages;
    std::unique_ptr<AppLocalizations> m_localizations;
};
