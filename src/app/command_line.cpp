#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Options the toolkit reads and removes from the command line itself.
bool isToolkitOption(const QString &name)
{
    static const QStringList names{
        QStringLiteral("platform"),     QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),       QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"),  QStringLiteral("reverse"),            QStringLiteral("style"),
        QStringLiteral("stylesheet"),   QStringLiteral("session"),            QStringLiteral("display"),
        QStringLiteral("name"),         QStringLiteral("title"),              QStringLiteral("qmljsdebugger"),
        QStringLiteral("nograb"),       QStringLiteral("dograb"),             QStringLiteral("widgetcount"),
    };
    return names.contains(name.section(QLatin1Char('='), 0, 0));
}

} // namespace

CommandLineOutcome interpretCommandLine(const QStringList &arguments, const QString &versionText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Desktop client for watching and publishing to MQTT brokers. "
                                                    "Profiles and preferences are set inside the program."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.parse(arguments);

    const QString program = arguments.isEmpty() ? QStringLiteral("torvik-mqtt") : QFileInfo(arguments.first()).fileName();
    CommandLineOutcome outcome;
    if (parser.isSet(help)) {
        // Without an application object the parser cannot name the program; the usage line gets its name.
        outcome.text = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
        outcome.exitCode = 0;
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.text = versionText + QLatin1Char('\n');
        outcome.exitCode = 0;
        return outcome;
    }
    for (const QString &name : parser.unknownOptionNames()) {
        if (!isToolkitOption(name)) {
            outcome.text = QStringLiteral("%1: unknown option '%2'. Try '%1 --help'.\n").arg(program, name);
            outcome.toStandardError = true;
            outcome.exitCode = 2;
            return outcome;
        }
    }
    return outcome;
}
