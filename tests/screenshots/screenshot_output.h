#pragma once

#include <QDir>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <optional>

// What the screenshot programs share: where the pictures go, how they are named and how one is written.

// The output folder named by the program's only argument, created; nothing (after a usage line) when it is missing.
[[nodiscard]] std::optional<QDir> screenshotFolder(int argc, char *argv[]);
// "-light", "-dark-ru": the end of a picture's file name for a theme and a language.
[[nodiscard]] QString screenshotSuffix(const QString &theme, const QString &language);
// Writes the window's content (only the part within `crop`, when given) as a PNG and prints its path; false, with a
// message, when it could not.
[[nodiscard]] bool saveWindowPicture(QQuickWindow *window, const QString &path, const QRect &crop = {});
