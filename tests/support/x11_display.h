#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

// A private virtual X display (Xvfb) for tests that need a real window system, with the few window
// queries and commands they use (through xdotool and xwininfo). The server stops with this object.
class X11Display
{
public:
    X11Display();
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    // ":N", or empty when the server did not start.
    [[nodiscard]] QString name() const { return m_name; }
    // The environment of a program shown on this display: the xcb platform, DISPLAY, and `home` as its home.
    [[nodiscard]] QProcessEnvironment environmentFor(const QString &home) const;

    // Runs xdotool with the arguments and returns its standard output, trimmed; empty on failure.
    QString xdotool(const QStringList &arguments) const;
    // The visible window whose title contains `title`, waiting up to `timeoutMs` for it; empty when none.
    [[nodiscard]] QString findWindow(const QString &title, int timeoutMs = 15000) const;
    // The window's outer geometry in root coordinates; a null rectangle when it cannot be read.
    [[nodiscard]] QRect geometry(const QString &window) const;
    // Top-level windows from the top of the stack down, as xdotool names them (decimal ids).
    [[nodiscard]] QStringList stackingOrder() const;
    // Whether `upper` lies above `lower` in the stacking order.
    [[nodiscard]] bool isAbove(const QString &upper, const QString &lower) const;

private:
    QProcess m_server;
    QString m_name;
};
