#pragma once

#include <QMetaType>
#include <QString>
#include <functional>
#include <vector>

// The text of a message key in the language shown (empty for a key it does not know).
using TextLookup = std::function<QString(const QString &key)>;

// The English texts, for log lines and wherever no language has been chosen.
[[nodiscard]] const TextLookup &englishTexts();

// A text for the user kept as a message key and the values of its %1, %2 …, so that it is put into words in
// the language shown when it is shown rather than in the one active when it was made. A value is another
// such text or a verbatim one: a name, a number, or the words of a library or of the operating system.
class UserText
{
public:
    UserText() = default;
    explicit UserText(const char *key, std::vector<UserText> values = {});
    // Shown as it is, in every language.
    [[nodiscard]] static UserText verbatim(QString text);
    [[nodiscard]] static UserText number(qint64 value);

    [[nodiscard]] bool isEmpty() const { return m_key.isEmpty() && m_verbatim.isEmpty(); }
    // The message key; empty for a verbatim text.
    [[nodiscard]] const QString &key() const { return m_key; }
    // The words in the language of `texts`; a key it does not know falls back to English.
    [[nodiscard]] QString wording(const TextLookup &texts) const;
    [[nodiscard]] QString english() const { return wording(englishTexts()); }

private:
    QString m_key;
    QString m_verbatim;
    std::vector<UserText> m_values;
};

Q_DECLARE_METATYPE(UserText)
