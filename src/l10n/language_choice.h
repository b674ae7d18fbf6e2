#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The language the interface shows: the stored language when there is one (English when it is not a
// supported one), else the first of the system's preferred languages (in the system's order) whose language
// code is supported, else English. Returns "en" or "ru".
[[nodiscard]] QString chooseLanguage(const std::optional<QString> &storedLanguage, const QStringList &systemLanguages);
