#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <sys/types.h>

// Reads the GL renderer of a window system ("x11" or "wayland") in a child process forked before the toolkit
// starts: the GL driver (for software GL a compiler library of about 100 MiB) is loaded there and never in the
// program, and the read runs beside the rest of start-up. Must be made while the program has one thread.
class GlRendererProbe
{
public:
    // Starts the child; with an empty window system there is nothing to read.
    explicit GlRendererProbe(const QString &windowSystem);
    ~GlRendererProbe();
    GlRendererProbe(const GlRendererProbe &) = delete;
    GlRendererProbe &operator=(const GlRendererProbe &) = delete;

    // The renderer's name, waiting up to `timeout` for the child, which then ends; nothing when it could not be
    // read. Called once the program has its own connection to the display.
    [[nodiscard]] std::optional<QString> take(std::chrono::milliseconds timeout);

private:
    void endChild();

    pid_t m_child = -1;
    int m_pipe = -1;
    int m_hold = -1;
};
