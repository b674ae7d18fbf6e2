// Start-up benchmark: starts the real program N times on a documents folder holding 20 profiles and reports the
// time from exec to the first frame its window rendered, and its resident memory once idle. The platform is the
// caller's (QT_QPA_PLATFORM=offscreen, or xcb under Xvfb); the first frame is the render loop's own log line.
//   bench_startup [--runs N] [--program PATH]
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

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

// Resident memory of `pid` in MiB, from /proc.
double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const auto match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 10;
    QString program = QStringLiteral(TORVIK_APP_PATH);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--program"))
            program = args[i + 1];
    }

    QTemporaryDir home;
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    seedProfiles(documents, 20);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));

    QList<double> firstFrameMs;
    QList<double> idleMiB;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        QByteArray log;
        double firstFrame = -1;
        QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
            log += process.readAllStandardError();
            if (firstFrame < 0 && log.toLower().contains("frame rendered"))
                firstFrame = double(clock.nsecsElapsed()) / 1e6;
        });
        clock.start();
        process.start(program, {});
        if (!process.waitForStarted(5000)) {
            std::fprintf(stderr, "could not start %s\n", qPrintable(program));
            return 1;
        }
        while (firstFrame < 0 && clock.elapsed() < 20000 && process.state() == QProcess::Running)
            process.waitForReadyRead(100);
        // Idle: let start-up work and the entrance animations finish.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 2000)
            process.waitForReadyRead(100);
        const double rss = residentMiB(process.processId());
        process.kill();
        process.waitForFinished(5000);
        if (firstFrame < 0) {
            std::fprintf(stderr, "run %d: no frame was reported\n%s\n", run, log.constData());
            return 1;
        }
        firstFrameMs.append(firstFrame);
        idleMiB.append(rss);
        std::printf("run %2d: first frame %7.1f ms, idle %6.1f MiB\n", run, firstFrame, rss);
    }
    std::printf("platform %s, %d runs, 20 profiles: first frame median %.1f ms (min %.1f, max %.1f); idle median "
                "%.1f MiB\n",
        qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"))), runs, median(firstFrameMs),
        *std::min_element(firstFrameMs.begin(), firstFrameMs.end()),
        *std::max_element(firstFrameMs.begin(), firstFrameMs.end()), median(idleMiB));
    return 0;
}
