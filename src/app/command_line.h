#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for before any window system is touched: help, the version, or the program.
struct CommandLineOutcome {
    // Text for standard output (help, version) or standard error (a wrong option); empty to start normally.
    QString text;
    bool toStandardError = false;
    // The exit code when the program ends here; none when it starts its window.
    std::optional<int> exitCode;
};

// Reads `--help` / `-h` and `--version` / `-v`. Options of the toolkit itself (`-platform`, `-style`, ...)
// are left to it; any other option is refused with a short usage hint.
[[nodiscard]] CommandLineOutcome interpretCommandLine(const QStringList &arguments, const QString &versionText);
