// Start-up benchmark: the program against its floor (bench/startup: a plain Qt Quick Controls window, Material
// style, QML compiled ahead of time, a list of 20 rows), started alternately N times each, after one warm-up
// start of each, in three modes: offscreen; under Xvfb with the default scene graph; under Xvfb with
// QT_QUICK_BACKEND=software. Every start gets a fresh, empty home and config (so the program shows its home
// screen) and no session bus, so no keyring (under Xvfb the toolkit may still launch a bare bus of its own); the
// cache folder is shared by the starts, as a user's is. The first-frame probe, preloaded into both processes,
// reports the first frame's clocks, then the idle memory, CPU time and frames of the idle time after it.
// Figures are medians: wall time from exec to the first frame's swap, the process's CPU time (all threads) at
// it, resident memory once idle, CPU time and frames during the idle time. Run it under `chrt -f 5` on a shared
// machine; otherwise trust the CPU times more than the wall times. With --screens it instead opens each screen named
// (the workspace connected to a private broker of its own that carries no traffic), lets it settle and reports the
// frames and CPU time of its idle time. See --help.
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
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

// The idle time of one screen: frames and CPU time while nothing happens, and the memory at its end.
struct ScreenIdle {
    double frames = 0;
    double cpuMs = 0;
    double rssMiB = 0;
};

// Stores `count` profiles; with a broker port, the first one is a plain connection to that local broker.
void seedProfiles(const QString &documents, int count, int brokerPort = 0)
{
    SecretStore secrets;
    StorageService storage(documents, secrets);
    blockingWait(storage.init());
    if (brokerPort > 0)
        blockingWait(storage.saveProfile(ConnectionProfile::blank().copyWith({
            .name = QStringLiteral("Local broker"),
            .host = QStringLiteral("127.0.0.1"),
            .port = brokerPort,
            .subscriptions = std::make_shared<const QList<Subscription>>(
                QList<Subscription>{{QStringLiteral("quiet/#"), 0}}),
        })));
    for (int i = brokerPort > 0 ? 1 : 0; i < count; ++i) {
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
// The log of one start of `program` in `env` with a fresh home of its own below `scratch` (with `profiles` stored
// profiles, the first one on the local broker at `brokerPort` when there is one), once it wrote `until` or ended.
QString runOnce(const QString &program, QProcessEnvironment env, const QString &scratch, int profiles, int brokerPort,
                const QString &until, int waitMs, qint64 *started)
{
    QTemporaryDir home(scratch + QStringLiteral("/home-XXXXXX"));
    const QDir dir(home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral(".local/state")));
    if (profiles > 0) {
        QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
        seedProfiles(dir.filePath(QStringLiteral("Documents")), profiles, brokerPort);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    *started = monotonicNs();
    process.start(program, {});
    QString log;
    const qint64 deadline = *started + qint64(30000 + waitMs) * 1000000;
    while (!log.contains(until) && monotonicNs() < deadline) {
        if (!process.waitForReadyRead(200) && process.state() != QProcess::Running)
            break;
        log += QString::fromLocal8Bit(process.readAllStandardError());
    }
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    log += QString::fromLocal8Bit(process.readAllStandardError());
    return log;
}

std::optional<Start> startOnce(const QString &program, const QProcessEnvironment &env, const QString &scratch,
                               int profiles, int idleMs)
{
    qint64 started = 0;
    const QString log = runOnce(program, env, scratch, profiles, 0, QStringLiteral("first-frame-probe idle"), idleMs,
        &started);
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

// One start of `program` that opens `screen` and idles there for `idleMs`; nothing when it does not get there.
std::optional<ScreenIdle> screenOnce(const QString &program, QProcessEnvironment env, const QString &scratch,
                                     const QString &screen, int profiles, int brokerPort, int idleMs)
{
    env.insert(QStringLiteral("FIRST_FRAME_PROBE_SCREEN"), screen);
    const bool workspace = screen == QLatin1String("workspace");
    qint64 started = 0;
    const QString log = runOnce(program, env, scratch, workspace ? 1 : profiles, workspace ? brokerPort : 0,
        QStringLiteral("first-frame-probe screen"), idleMs + 3000, &started);
    const qint64 frames = field(log, QStringLiteral("screen"), QStringLiteral("frames"));
    if (frames < 0) {
        std::fprintf(stderr, "%s did not idle on %s; its output:\n%s\n", qPrintable(program), qPrintable(screen),
            qPrintable(log));
        return std::nullopt;
    }
    return ScreenIdle{
        .frames = double(frames),
        .cpuMs = double(field(log, QStringLiteral("screen"), QStringLiteral("cpu_ns"))) / 1e6,
        .rssMiB = double(field(log, QStringLiteral("screen"), QStringLiteral("rss_kib"))) / 1024.0,
    };
}

// A free TCP port on the loopback address, as the system hands one out.
int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// A private broker on `port` for the workspace's idle time; false when it does not come up.
bool startBroker(QProcess &broker, int port)
{
    broker.setProcessChannelMode(QProcess::MergedChannels);
    broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-p"), QString::number(port)});
    if (!broker.waitForStarted(5000))
        return false;
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (probe.waitForConnected(100))
            return true;
        if (broker.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return false;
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
    const QCommandLineOption screensOption(QStringLiteral("screens"),
        QStringLiteral("Comma-separated screens to idle on instead (home, editor, settings, workspace): each is opened\n"
                       "half a second after the first frame, left to settle 2 s, then watched for --idle-ms; the\n"
                       "workspace connects to a private broker (mosquitto) that carries no traffic."),
        QStringLiteral("list"));
    parser.addOptions(
        {runsOption, modesOption, idleOption, profilesOption, busOption, programOption, floorOption, screensOption});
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

    const QStringList screens = parser.value(screensOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QProcess broker;
    const int brokerPort = screens.contains(QLatin1String("workspace")) ? freePort() : 0;
    if (brokerPort > 0 && !startBroker(broker, brokerPort)) {
        std::fprintf(stderr, "mosquitto did not start on port %d\n", brokerPort);
        return 1;
    }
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

        if (!screens.isEmpty()) {
            std::printf("\n%s: idle on each screen, medians of %d starts of the program\n", qPrintable(mode), runs);
            std::printf("  %-12s %9s %9s %9s %9s\n", "screen", "frames", "CPU ms", "CPU %", "RSS MiB");
            for (const QString &screen : screens) {
                QList<double> frames;
                QList<double> cpu;
                QList<double> rss;
                for (int run = 0; run < runs; ++run) {
                    const auto idle = screenOnce(program, env, scratch.path(), screen, profiles, brokerPort, idleMs);
                    if (!idle) {
                        status = 1;
                        break;
                    }
                    frames.append(idle->frames);
                    cpu.append(idle->cpuMs);
                    rss.append(idle->rssMiB);
                }
                std::printf("  %-12s %9.0f %9.1f %9.2f %9.1f\n", qPrintable(screen), median(frames), median(cpu),
                    100.0 * median(cpu) / idleMs, median(rss));
                std::fflush(stdout);
            }
            if (xvfb.state() != QProcess::NotRunning) {
                xvfb.terminate();
                xvfb.waitForFinished(5000);
            }
            continue;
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
    if (broker.state() != QProcess::NotRunning) {
        broker.terminate();
        broker.waitForFinished(5000);
    }
    return status;
}
