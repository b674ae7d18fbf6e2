#pragma once

#include "l10n/app_localizations.h"
#include "l10n/text_keys.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class LocaleNotifier;

// The texts QML shows, one property per message key (`App.texts.disconnect`), in the language chosen from the
// stored language and the system's preferred languages. Every text property changes with `languageChanged`,
// so when the stored language changes every visible text switches language at once.
class LocalizedTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
#define TORVIK_TEXT_PROPERTY(key) Q_PROPERTY(QString key READ key##Text NOTIFY languageChanged)
    TORVIK_TEXT_KEYS(TORVIK_TEXT_PROPERTY)
#undef TORVIK_TEXT_PROPERTY
    // A counted text's forms, for `plural`: `App.texts.plural(App.texts.deletedTopics, count)`.
#define TORVIK_COUNTED_PROPERTY(key) Q_PROPERTY(QStringList key READ key##Forms NOTIFY languageChanged)
    TORVIK_COUNTED_TEXT_KEYS(TORVIK_COUNTED_PROPERTY)
#undef TORVIK_COUNTED_PROPERTY

public:
    // `systemLanguages`: the system's preferred languages, most preferred first.
    LocalizedTexts(LocaleNotifier &locale, QStringList systemLanguages, QObject *parent = nullptr);

    // The language of the texts shown: "en" or "ru".
    [[nodiscard]] QString languageCode() const { return m_localizations->languageCode(); }
    // The text of `key` in that language; empty for a key that does not exist.
    [[nodiscard]] QString text(const QString &key) const { return m_localizations->text(key); }
    // The one of a counted text's `forms` that the count `n` asks for, with `n` in it ("Deleted 1 topic",
    // "Удалено 3 топика"). The forms are passed in, not the key, so that a binding follows the language.
    Q_INVOKABLE QString plural(const QStringList &forms, qint64 n) const { return m_localizations->plural(forms, n); }

signals:
    void languageChanged();

private:
    void load();

#define TORVIK_TEXT_GETTER(key) QString key##Text() const { return text(QStringLiteral(#key)); }
    TORVIK_TEXT_KEYS(TORVIK_TEXT_GETTER)
#undef TORVIK_TEXT_GETTER
#define TORVIK_COUNTED_GETTER(key) QStringList key##Forms() const { return m_localizations->pluralForms(QStringLiteral(#key)); }
    TORVIK_COUNTED_TEXT_KEYS(TORVIK_COUNTED_GETTER)
#undef TORVIK_COUNTED_GETTER

    LocaleNotifier &m_locale;
    QStringList m_systemLanguages;
    std::unique_ptr<AppLocalizations> m_localizations;
};
