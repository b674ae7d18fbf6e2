#include "support/x11_display.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

X11Display::X11Display()
{
    // -displayfd: the server picks a free display number and writes it to its standard output.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000))
        return;
    QByteArray out;
    const QDeadlineTimer deadline(10000);
    while (!out.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        out += m_server.readAllStandardOutput();
    }
    if (out.contains('\n'))
        m_name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
}

X11Display::~X11Display()
{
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
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_name);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return env;
}

QString X11Display::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QString X11Display::findWindow(const QString &title, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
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
    // "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines (plus WINDOW and SCREEN).
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> values;
    for (const QString &line : shell.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    if (!values.contains(QStringLiteral("WIDTH")))
        return {};
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

QStringList X11Display::stackingOrder() const
{
    QProcess info;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    info.setProcessEnvironment(env);
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    if (!info.waitForFinished(10000))
        return {};
    // Child lines read "     0x400030 "name": ...", topmost first.
    static const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-f]+) "), QRegularExpression::MultilineOption);
    QStringList ids;
    auto it = child.globalMatch(QString::fromLocal8Bit(info.readAllStandardOutput()));
    while (it.hasNext())
        ids.append(QString::number(it.next().captured(1).toULongLong(nullptr, 16)));
    return ids;
}

bool X11Display::isAbove(const QString &upper, const QString &lower) const
{
    const QStringList order = stackingOrder();
    const qsizetype up = order.indexOf(upper);
    const qsizetype low = order.indexOf(lower);
    return up >= 0 && low >= 0 && up < low;
}
