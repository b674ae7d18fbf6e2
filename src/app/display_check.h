#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Tells, before the toolkit is started, whether a graphical session is there for it: without one the
// toolkit would end the program with a platform plug-in error that means little to a user.
// Returns the line to show when no display can be reached, or an empty text when start-up may go on.
[[nodiscard]] QString missingDisplayMessage(const QStringList &arguments, const QProcessEnvironment &environment);

// The platform plug-ins asked for: `-platform` on the command line wins over QT_QPA_PLATFORM; several may be
// given as a fallback list separated by semicolons.
[[nodiscard]] QStringList requestedPlatforms(const QStringList &arguments, const QProcessEnvironment &environment);

// Whether an X server is named, and whether a Wayland compositor's socket is there.
[[nodiscard]] bool hasX11(const QProcessEnvironment &environment);
[[nodiscard]] bool hasWayland(const QProcessEnvironment &environment);
