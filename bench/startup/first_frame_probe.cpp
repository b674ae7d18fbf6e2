// First-frame probe, preloaded (LD_PRELOAD) into a Qt Quick process by bench_startup, the same way into the
// program and into the floor, so that neither carries code of its own for the measurement.
// On the first frame any Qt Quick window swaps it writes to standard error
//   first-frame-probe frame mono_ns=<CLOCK_MONOTONIC> cpu_ns=<process CPU time> api=<graphics API>
// and, FIRST_FRAME_PROBE_IDLE_MS (default 2000) later,
//   first-frame-probe idle rss_kib=<VmRSS> cpu_ns=<process CPU time> frames=<frames swapped meanwhile>
// and ends the process at once. The process CPU time counts every thread since exec, and the children the process
// has waited for (a helper it forked for its start-up).
// With FIRST_FRAME_PROBE_SCREEN set (editor, settings, workspace, or home), the probe instead opens that screen half a
// second after the first frame (the workspace by connecting the first profile of the list), lets it settle for
// FIRST_FRAME_PROBE_SETTLE_MS (default 2000), and then, FIRST_FRAME_PROBE_IDLE_MS later, writes
//   first-frame-probe screen rss_kib=<VmRSS> cpu_ns=<process CPU time meanwhile> frames=<frames swapped meanwhile>
// and ends the process.
#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

qint64 nowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The CPU time of the children the process has waited for.
qint64 waitedChildrenNs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ns = [](const timeval &tv) { return qint64(tv.tv_sec) * 1000000000 + qint64(tv.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

const char *apiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    default:
        return "other";
    }
}

// Watches every window shown in the process and reports the first frame one of them swaps.
class Probe : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *window = qobject_cast<QQuickWindow *>(watched); window && !m_windows.contains(window)) {
                m_windows.append(window);
                // The threaded render loop swaps on its own thread: the clocks are read right there.
                connect(window, &QQuickWindow::frameSwapped, this, [this, window] { frameSwapped(window); },
                    Qt::DirectConnection);
            }
        return false;
    }

private:
    void frameSwapped(QQuickWindow *window)
    {
        if (m_frames.fetch_add(1) != 0)
            return;
        const qint64 mono = nowNs(CLOCK_MONOTONIC);
        const qint64 cpu = nowNs(CLOCK_PROCESS_CPUTIME_ID) + waitedChildrenNs();
        std::fprintf(stderr, "first-frame-probe frame mono_ns=%lld cpu_ns=%lld api=%s\n", qlonglong(mono),
            qlonglong(cpu), apiName(window->rendererInterface()->graphicsApi()));
        std::fflush(stderr);
        m_window = window;
        QMetaObject::invokeMethod(this, [this] {
            if (screen().isEmpty()) {
                QTimer::singleShot(idleMs(), this, [this] { reportIdle(); });
                return;
            }
            QTimer::singleShot(500, this, [this] {
                if (!openScreen()) {
                    std::fprintf(stderr, "first-frame-probe could not open %s\n", qPrintable(screen()));
                    std::fflush(stderr);
                    _exit(1);
                }
                QTimer::singleShot(envMs("FIRST_FRAME_PROBE_SETTLE_MS", 2000), this, [this] { watchScreen(); });
            });
        }, Qt::QueuedConnection);
    }

    static QString screen() { return qEnvironmentVariable("FIRST_FRAME_PROBE_SCREEN"); }

    // Opens the screen named by FIRST_FRAME_PROBE_SCREEN as the user would: by the navigation stack's own calls.
    bool openScreen()
    {
        auto *stack = m_window->findChild<QQuickItem *>(QStringLiteral("navigationStack"));
        if (!stack)
            return false;
        const QString name = screen();
        if (name == QLatin1String("home"))
            return true;
        if (name == QLatin1String("workspace")) {
            auto *home = stack->property("currentItem").value<QQuickItem *>();
            QString profileId;
            QList<QQuickItem *> items{m_window->contentItem()};
            while (!items.isEmpty() && profileId.isEmpty()) {
                QQuickItem *item = items.takeFirst();
                profileId = item->property("profileId").toString();
                items += item->childItems();
            }
            return home && !profileId.isEmpty()
                   && QMetaObject::invokeMethod(home, "connectAndOpen", Q_ARG(QVariant, profileId));
        }
        const QString file = name == QLatin1String("editor")     ? QStringLiteral("ConnectionEditScreen.qml")
                             : name == QLatin1String("settings") ? QStringLiteral("SettingsScreen.qml")
                                                                 : QString();
        return !file.isEmpty()
               && QMetaObject::invokeMethod(stack, "openScreen", Q_ARG(QString, file), Q_ARG(QVariant, QVariantMap()));
    }

    void watchScreen()
    {
        const int frames = m_frames.load();
        const qint64 cpu = nowNs(CLOCK_PROCESS_CPUTIME_ID);
        QTimer::singleShot(idleMs(), this, [this, frames, cpu] {
            std::fprintf(stderr, "first-frame-probe screen rss_kib=%lld cpu_ns=%lld frames=%d\n",
                qlonglong(residentKiB()), qlonglong(nowNs(CLOCK_PROCESS_CPUTIME_ID) - cpu), m_frames.load() - frames);
            std::fflush(stderr);
            _exit(0);
        });
    }

    void reportIdle()
    {
        std::fprintf(stderr, "first-frame-probe idle rss_kib=%lld cpu_ns=%lld frames=%d\n", qlonglong(residentKiB()),
            qlonglong(nowNs(CLOCK_PROCESS_CPUTIME_ID) + waitedChildrenNs()), m_frames.load() - 1);
        std::fflush(stderr);
        _exit(0);
    }

    static int envMs(const char *name, int fallback)
    {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue(name, &ok);
        return ok ? ms : fallback;
    }

    static int idleMs() { return envMs("FIRST_FRAME_PROBE_IDLE_MS", 2000); }

    QQuickWindow *m_window = nullptr;
    QList<QQuickWindow *> m_windows;
    std::atomic<int> m_frames{0};
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new Probe);
}

// Processes the program starts (a bus launcher, say) run without the probe.
struct ForgetPreload {
    ForgetPreload() { unsetenv("LD_PRELOAD"); }
} forgetPreload;

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
