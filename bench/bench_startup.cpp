// Start-up benchmark: the program against its floor (bench/startup: a plain Qt Quick Controls window, Material
// style, QML compiled ahead of time, a list of 20 rows), started alternately N times each, after one warm-up
// start of each, in three modes: offscreen; under Xvfb with the default scene graph; under Xvfb with
// QT_QUICK_BACKEND=software. Every start gets a fresh, empty home and config (so the program shows its home
// screen) and no session bus, so no keyring (under Xvfb the toolkit may still launch a bare bus of its own); the
// cache folder is shared by the starts, as a user's is. The first-frame probe, preloaded into both processes,
// reports the first frame's clocks, then the idle memory, CPU time and frames of the idle time after it.
// Figures are medians: wall time from exec to the first frame's swap, the process's CPU time (all threads) at
// it, resident memory once idle, CPU time and frames during the idle time. Run it under `chrt -f 5` on a shared
// machine; otherwise trust the CPU times more than the wall times. See --help.
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sched.h>

namespace {

struct Start {
    double wallMs = 0;
    double cpuMs = 0;
    double idleMiB = 0;
    double idleCpuMs = 0;
    double idleFrames = 0;
    QString api;
};

void seedProfiles(const QString &documents, int count)
{
    SecretStore secrets;
    StorageService storage(documents, secrets);
    blockingWait(storage.init());
    for (int i = 0; i < count; ++i) {
        const auto subscriptions = std::make_shared<const QList<Subscription>>(
            QList<Subscription>{{QStringLiteral("site%1/#").arg(i), i % 3}});
        blockingWait(storage.saveProfile(ConnectionProfile::blank().copyWith({
            .name = QStringLiteral("Broker %1").arg(i, 2, 10, QLatin1Char('0')),
            .host = QStringLiteral("broker%1.example.net").arg(i),
            .useTls = i % 2 == 0,
            .subscriptions = subscriptions,
        })));
    }
}

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

qint64 field(const QString &log, const QString &line, const QString &name)
{
    const auto match = QRegularExpression(QStringLiteral("first-frame-probe %1 .*\\b%2=(\\d+)").arg(line, name)).match(log);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// One start of `program` in `env`, with a fresh home of its own below `scratch`; nothing when it shows no frame.
std::optional<Start> startOnce(const QString &program, QProcessEnvironment env, const QString &scratch, int profiles,
                               int idleMs)
{
    QTemporaryDir home(scratch + QStringLiteral("/home-XXXXXX"));
    const QDir dir(home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral(".local/state")));
    if (profiles > 0) {
        QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
        seedProfiles(dir.filePath(QStringLiteral("Documents")), profiles);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 started = monotonicNs();
    process.start(program, {});
    QString log;
    const qint64 deadline = started + qint64(30000 + idleMs) * 1000000;
    while (!log.contains(QLatin1String("first-frame-probe idle")) && monotonicNs() < deadline) {
        if (!process.waitForReadyRead(200) && process.state() != QProcess::Running)
            break;
        log += QString::fromLocal8Bit(process.readAllStandardError());
    }
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    log += QString::fromLocal8Bit(process.readAllStandardError());

    const qint64 frameMono = field(log, QStringLiteral("frame"), QStringLiteral("mono_ns"));
    const qint64 frameCpu = field(log, QStringLiteral("frame"), QStringLiteral("cpu_ns"));
    const qint64 idleCpu = field(log, QStringLiteral("idle"), QStringLiteral("cpu_ns"));
    if (frameMono < 0 || idleCpu < 0) {
        std::fprintf(stderr, "%s showed no frame or did not idle; its output:\n%s\n", qPrintable(program),
            qPrintable(log));
        return std::nullopt;
    }
    const auto api = QRegularExpression(QStringLiteral("api=(\\w+)")).match(log);
    return Start{
        .wallMs = double(frameMono - started) / 1e6,
        .cpuMs = double(frameCpu) / 1e6,
        .idleMiB = double(field(log, QStringLiteral("idle"), QStringLiteral("rss_kib"))) / 1024.0,
        .idleCpuMs = double(idleCpu - frameCpu) / 1e6,
        .idleFrames = double(field(log, QStringLiteral("idle"), QStringLiteral("frames"))),
        .api = api.captured(1),
    };
}

// An X server of its own for one mode; its display name, or nothing when it does not come up.
std::optional<QString> startXvfb(QProcess &xvfb)
{
    // xvfb-run's screen; the server writes the display number it chose to its standard output.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QByteArray out;
    while (!out.contains('\n') && xvfb.waitForReadyRead(10000))
        out += xvfb.readAllStandardOutput();
    bool ok = false;
    const int display = out.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return QStringLiteral(":%1").arg(display);
}

void printRow(const char *what, const char *unit, const QList<Start> &program, const QList<Start> &floor,
              double Start::*figure)
{
    QList<double> p;
    QList<double> f;
    for (const Start &s : program)
        p.append(s.*figure);
    for (const Start &s : floor)
        f.append(s.*figure);
    const double mp = median(p);
    const double mf = median(f);
    std::printf("  %-30s %9.1f %9.1f %7.2f   %s\n", what, mp, mf, mf > 0 ? mp / mf : 0.0, unit);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Starts the program and its floor alternately, each with a fresh empty home and no session bus, and reports\n"
        "medians of wall and CPU time to the first frame, idle memory, and CPU time and frames while idle, with\n"
        "the ratios program/floor. Run it under `chrt -f 5` on a shared machine."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Starts of each, per mode (10)."),
        QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption modesOption(QStringLiteral("modes"),
        QStringLiteral("Comma-separated: offscreen, xvfb (default scene graph), xvfb-software (all three)."),
        QStringLiteral("list"), QStringLiteral("offscreen,xvfb,xvfb-software"));
    const QCommandLineOption idleOption(QStringLiteral("idle-ms"),
        QStringLiteral("Idle time after the first frame before memory is read (2000)."), QStringLiteral("ms"),
        QStringLiteral("2000"));
    const QCommandLineOption profilesOption(QStringLiteral("profiles"),
        QStringLiteral("Profiles stored in the program's fresh home before each start (0)."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption busOption(QStringLiteral("keep-session-bus"),
        QStringLiteral("Keep the caller's DBUS_SESSION_BUS_ADDRESS (a test keyring, say)."));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("The program to start."),
        QStringLiteral("path"), QStringLiteral(TORVIK_APP_PATH));
    const QCommandLineOption floorOption(QStringLiteral("floor"), QStringLiteral("The floor to start."),
        QStringLiteral("path"), QStringLiteral(TORVIK_FLOOR_PATH));
    parser.addOptions({runsOption, modesOption, idleOption, profilesOption, busOption, programOption, floorOption});
    parser.process(app);
    const int runs = parser.value(runsOption).toInt();
    const int idleMs = parser.value(idleOption).toInt();
    const int profiles = parser.value(profilesOption).toInt();
    const QString program = parser.value(programOption);
    const QString floor = parser.value(floorOption);

    QTemporaryDir scratch;
    const QDir scratchDir(scratch.path());
    const QString runtime = scratchDir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_LOGGING_RULES",
                             "QSG_RENDER_LOOP", "QT_QUICK_CONTROLS_STYLE"})
        base.remove(QString::fromLatin1(name));
    if (!parser.isSet(busOption))
        base.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    base.insert(QStringLiteral("XDG_CACHE_HOME"), scratchDir.filePath(QStringLiteral("cache")));
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    base.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TORVIK_PROBE_PATH));
    base.insert(QStringLiteral("FIRST_FRAME_PROBE_IDLE_MS"), QString::number(idleMs));

    const bool realTime = sched_getscheduler(0) == SCHED_FIFO || sched_getscheduler(0) == SCHED_RR;
    std::printf("%d starts of each per mode after a warm-up, alternating; %s; %d stored profiles; %s; idle %d ms\n",
        runs, realTime ? "real-time priority" : "normal priority (wall times carry the machine's other load)", profiles,
        parser.isSet(busOption) ? "the caller's session bus" : "no session bus", idleMs);

    int status = 0;
    for (const QString &mode : parser.value(modesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QProcessEnvironment env = base;
        QProcess xvfb;
        if (mode == QLatin1String("offscreen")) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else if (mode == QLatin1String("xvfb") || mode == QLatin1String("xvfb-software")) {
            const auto display = startXvfb(xvfb);
            if (!display) {
                std::fprintf(stderr, "Xvfb did not start\n");
                return 1;
            }
            env.insert(QStringLiteral("DISPLAY"), *display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            if (mode == QLatin1String("xvfb-software"))
                env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        } else {
            std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
            return 1;
        }

        QList<Start> programStarts;
        QList<Start> floorStarts;
        bool failed = !startOnce(program, env, scratch.path(), profiles, idleMs)
                      || !startOnce(floor, env, scratch.path(), 0, idleMs);
        for (int run = 0; run < runs && !failed; ++run) {
            // The order alternates too, so that neither always starts right after the other.
            for (const bool programTurn : {run % 2 == 0, run % 2 != 0}) {
                const auto start = programTurn ? startOnce(program, env, scratch.path(), profiles, idleMs)
                                               : startOnce(floor, env, scratch.path(), 0, idleMs);
                if (!start) {
                    failed = true;
                    break;
                }
                (programTurn ? programStarts : floorStarts).append(*start);
            }
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            xvfb.waitForFinished(5000);
        }
        if (failed) {
            status = 1;
            continue;
        }
        std::printf("\n%s: scene graph %s (program), %s (floor); medians of %d starts\n", qPrintable(mode),
            qPrintable(programStarts.constFirst().api), qPrintable(floorStarts.constFirst().api), runs);
        std::printf("  %-30s %9s %9s %7s\n", "", "program", "floor", "ratio");
        printRow("wall to first frame", "ms", programStarts, floorStarts, &Start::wallMs);
        printRow("CPU to first frame", "ms", programStarts, floorStarts, &Start::cpuMs);
        printRow("resident memory once idle", "MiB", programStarts, floorStarts, &Start::idleMiB);
        printRow("CPU while idle", "ms", programStarts, floorStarts, &Start::idleCpuMs);
        printRow("frames while idle", "", programStarts, floorStarts, &Start::idleFrames);
        std::fflush(stdout);
    }
    return status;
}
