#pragma once

#include <QString>
#include <array>

// The grammatical form a noun takes after a count. English has one and many ("1 topic", "3 topics"); Russian
// tells one, few and many apart ("1 топик", "3 топика", "5 топиков").
enum class PluralForm { one, few, many };

// The form a noun takes after the count `n` (n ≥ 0) in the language `languageCode` ("en" or "ru").
[[nodiscard]] PluralForm pluralForm(const QString &languageCode, qint64 n);

// The key suffixes of a counted text's forms, in the order of PluralForm: the counted key `deletedTopics` has
// the texts `deletedTopicsOne`, `deletedTopicsFew` and `deletedTopicsMany`.
inline constexpr std::array<const char *, 3> pluralKeySuffixes = {"One", "Few", "Many"};
