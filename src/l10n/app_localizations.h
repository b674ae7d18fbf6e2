#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>

// The text provider: one read-only text per message key, in one language. Texts into which values are
// inserted are held as pieces (`…Prefix`, `…Suffix`) that the view puts together with the values; a text
// that counts something is held once per plural form (`…One`, `…Few`, `…Many`, see plural_form.h) with the
// count as %1.
class AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;

    // The language code of the texts ("en" or "ru").
    [[nodiscard]] const QString &languageCode() const { return m_languageCode; }
    // The text of `key`; empty for a key that does not exist.
    [[nodiscard]] QString text(const QString &key) const { return m_texts.value(key); }
    // The forms of the counted key `key` ("deletedTopics"), in the order of PluralForm.
    [[nodiscard]] QStringList pluralForms(const QString &key) const;
    // The one of `forms` that the count `n` asks for in this language, with `n` in it: the forms of
    // "deletedTopics" and 3 give "Deleted 3 topics".
    [[nodiscard]] QString plural(const QStringList &forms, qint64 n) const;
    // The keys this provider has a text for.
    [[nodiscard]] QStringList providedKeys() const { return m_texts.keys(); }

    // Every message key, in a fixed order; a counted key is there once per plural form.
    [[nodiscard]] static const QStringList &keys();
    // The supported languages in order of preference: English first, then Russian.
    [[nodiscard]] static const QStringList &supportedLanguages();
    // True when the canonical language code of `locale` ("ru_RU", "en-GB", "iw") is a supported language.
    [[nodiscard]] static bool isSupported(const QString &locale);

protected:
    // The texts of one language: pairs of a message key and its text, both UTF-8.
    using TextTable = std::span<const std::pair<const char *, const char *>>;
    AppLocalizations(QString languageCode, TextTable texts);

private:
    QString m_languageCode;
    QHash<QString, QString> m_texts;
};

// lookupAppLocalizations was asked for a language that has no texts.
class UnsupportedLocaleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A new text provider for the language of `locale`: English for "en", Russian for "ru" (country and script
// are ignored). Throws UnsupportedLocaleError for any other language.
[[nodiscard]] std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale);
