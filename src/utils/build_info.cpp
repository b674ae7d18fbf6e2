#include "utils/build_info.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QFileInfo>

QString BuildInfo::versionLine() const
{
    return QStringLiteral("v") + version + QStringLiteral(" (build ") + buildNumber + QStringLiteral(")");
}

QString BuildInfo::buildTimeLine() const
{
    if (!buildTime || !buildTime->isValid())
        return {};
    const QDateTime local = buildTime->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString BuildInfo::title() const
{
    return appName + QLatin1Char(' ') + versionLine();
}

BuildInfo compiledBuildInfo()
{
    BuildInfo info;
    info.version = QStringLiteral(TORVIK_VERSION);
    info.buildNumber = QStringLiteral(TORVIK_BUILD_NUMBER);
    return info;
}

BuildInfo loadBuildInfo()
{
    BuildInfo info = compiledBuildInfo();
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    if (exe.exists()) {
        const QDateTime modified = exe.lastModified();
        if (modified.isValid())
            info.buildTime = modified;
    }
    return info;
}
