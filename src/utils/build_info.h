#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

// Which build is running: application name, version, build number and the executable's build time.
struct BuildInfo {
    Q_GADGET
    Q_PROPERTY(QString appName MEMBER appName CONSTANT)
    Q_PROPERTY(QString version MEMBER version CONSTANT)
    Q_PROPERTY(QString buildNumber MEMBER buildNumber CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString buildTimeLine READ buildTimeLine CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    QString appName = QStringLiteral("TORVIK MQTT Client");
    QString version;
    QString buildNumber;
    std::optional<QDateTime> buildTime;

    // "v1.0.0 (build 5)"; empty pieces stay empty.
    [[nodiscard]] QString versionLine() const;
    // "2025-03-07 09:05:02" in local time, or "" when the build time is unknown.
    [[nodiscard]] QString buildTimeLine() const;
    // The window and application title: the name, a space and the version line.
    [[nodiscard]] QString title() const;
};

// The version information compiled into this build, without the build time (no application object needed).
[[nodiscard]] BuildInfo compiledBuildInfo();
// Reads the version information compiled into this build and the running executable's modification time.
[[nodiscard]] BuildInfo loadBuildInfo();
