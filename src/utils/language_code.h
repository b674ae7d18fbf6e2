#pragma once

#include <QString>

// The language code of a locale name ("ru_RU", "pt-BR", "iw") in canonical form: country and script are
// dropped and deprecated language codes are replaced by their current ones, as QLocale does ("iw" gives
// "he"). A code QLocale does not know is returned as given, in lower case.
[[nodiscard]] QString canonicalLanguageCode(const QString &localeName);
