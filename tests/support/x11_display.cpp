/*
 * Starts a private Xvfb server that picks its own display number, optionally a window manager on
 * it, and answers window queries by running X tools (xprop, xdotool, xwininfo) against that
 * display and parsing their text output. The constructor sets the display name only once the
 * server has reported its number, and with a manager only once that manager has started; an empty
 * name marks an unusable display. Every query goes through run, which yields an empty string on
 * timeout or a nonzero exit, so empty or null results mean "not found" to callers. The destructor
 * stops the manager before the server.
 */
#include "support/x11_display.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

X11Display::X11Display(const QString &windowManager)
{
    // -displayfd: the server picks a free display number and writes it to its standard output. -noreset: it does
    // not reset when its last client leaves, which would fail a connection made meanwhile.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // A server that does not start within 5 s leaves the name empty.
    if (!m_server.waitForStarted(5000))
        return;
    QByteArray out;
    const QDeadlineTimer deadline(10000);
    // The display number arrives as one line, so reading stops at the first newline, after 10 s,
    // or when the server exits.
    while (!out.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        out += m_server.readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return;
    // For example, an output of "5\n" gives the name ":5".
    const QString name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    if (!windowManager.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.start(windowManager, {});
        if (!m_windowManager.waitForStarted(5000))
            return;
        // The manager is up once it announces itself on the root window.
        m_name = name;
        const QDeadlineTimer deadline(10000);
        // Polls every 100 ms for up to 10 s; if the manager never announces itself, the
        // constructor still returns with the name set.
        while (!run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QLatin1String("window id")) &&
               !deadline.hasExpired())
            QThread::msleep(100);
        return;
    }
    m_name = name;
}

X11Display::~X11Display()
{
    // The manager is killed outright, while the server first gets terminate and 5 s to exit before
    // it is killed.
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.kill();
        m_windowManager.waitForFinished();
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
}

QProcessEnvironment X11Display::environmentFor(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Forces the xcb platform on this display; HOME and XDG_CONFIG_HOME both point under `home`,
    // so the program's per-user files live there.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_name);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return env;
}

QString X11Display::run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    // A timeout after 10 s and a nonzero exit code both give the same empty result as a tool that
    // printed nothing.
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QString X11Display::xdotool(const QStringList &arguments) const
{
    return run(QStringLiteral("xdotool"), arguments);
}

QString X11Display::findWindow(const QString &title, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The title is escaped because xdotool treats --name as a pattern; when several windows
        // match, the first id listed is returned.
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), QRegularExpression::escape(title)});
        if (!found.isEmpty())
            return found.split(QLatin1Char('\n')).constFirst();
        QThread::msleep(100);
    }
    return {};
}

QRect X11Display::geometry(const QString &window) const
{
    // xwininfo's absolute corner is right for framed windows too (xdotool's counts the frame offset twice).
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    static const QRegularExpression field(QStringLiteral("^\\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\\s+(-?\\d+)"),
                                          QRegularExpression::MultilineOption);
    QHash<QString, int> values;
    auto it = field.globalMatch(info);
    while (it.hasNext()) {
        const auto match = it.next();
        values.insert(match.captured(1), match.captured(2).toInt());
    }
    // A null rectangle is returned if any of the four fields is missing from the output.
    if (values.size() != 4)
        return {};
    return QRect(values.value(QStringLiteral("Absolute upper-left X")), values.value(QStringLiteral("Absolute upper-left Y")),
                 values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
}

QRect X11Display::frameGeometry(const QString &window) const
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"; absent without a window manager.
    const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    // For example, "= 1, 2, 30, 4" with an inner rectangle (100,100,800,600) gives
    // adjusted(-1,-30,2,4), which is (99,70,803,634). Without four extents, the inner geometry is
    // returned unchanged.
    const QStringList parts = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QRect inner = geometry(window);
    if (parts.size() != 4 || inner.isNull())
        return inner;
    return inner.adjusted(-parts[0].trimmed().toInt(), -parts[2].trimmed().toInt(), parts[1].trimmed().toInt(),
                          parts[3].trimmed().toInt());
}

QStringList X11Display::stackingOrder() const
{
    // Child lines read "     0x400030 "name": ...", topmost first.
    static const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-f]+) "), QRegularExpression::MultilineOption);
    QStringList ids;
    auto it = child.globalMatch(run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}));
    while (it.hasNext())
        ids.append(QString::number(it.next().captured(1).toULongLong(nullptr, 16)));
    return ids;
}

bool X11Display::isAbove(const QString &upper, const QString &lower) const
{
    const QStringList order = stackingOrder();
    const qsizetype up = order.indexOf(upper);
    const qsizetype low = order.indexOf(lower);
    // A window missing from the stack is never above or below another.
    return up >= 0 && low >= 0 && up < low;
}
