#include "app/gl_renderer_probe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <QByteArray>
#include <QElapsedTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned glRenderer = 0x1F01; // GL_RENDERER

// The renderer of a GL context on the default display of the window system, or null. A context without a
// surface is enough to ask, and the display's own driver answers, as it would for the program's window.
const char *readRenderer(bool wayland)
{
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return nullptr;
    const EGLDisplay display =
        getPlatformDisplay(wayland ? EGL_PLATFORM_WAYLAND_KHR : EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return nullptr;
    using GetString = const unsigned char *(*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    return getString ? reinterpret_cast<const char *>(getString(glRenderer)) : nullptr;
}

// The child's whole life: read, write the name and a line end to `out`, then stay connected to the display until
// `hold` ends (the parent has read the name and connected itself: a virtual X server without other clients resets
// when its last client leaves, and a connection made meanwhile fails), and end without the parent's exit handlers.
[[noreturn]] void probeAndExit(bool wayland, int out, int hold)
{
    const char *renderer = readRenderer(wayland);
    QByteArray line = renderer ? QByteArray(renderer) : QByteArray();
    line.replace('\n', ' ');
    line.append('\n');
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t written = ::write(out, line.constData() + done, size_t(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(1);
        done += written;
    }
    ::close(out);
    char ignored;
    while (::read(hold, &ignored, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

} // namespace

GlRendererProbe::GlRendererProbe(const QString &windowSystem)
{
    if (windowSystem.isEmpty())
        return;
    int answer[2];
    int hold[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return;
    }
    const bool wayland = windowSystem == QLatin1String("wayland");
    m_child = ::fork();
    if (m_child == 0) {
        ::close(answer[0]);
        ::close(hold[1]);
        probeAndExit(wayland, answer[1], hold[0]);
    }
    ::close(answer[1]);
    ::close(hold[0]);
    if (m_child < 0) {
        ::close(answer[0]);
        ::close(hold[1]);
    } else {
        m_pipe = answer[0];
        m_hold = hold[1];
    }
}

GlRendererProbe::~GlRendererProbe()
{
    endChild();
}

std::optional<QString> GlRendererProbe::take(std::chrono::milliseconds timeout)
{
    if (m_pipe < 0)
        return std::nullopt;
    QByteArray name;
    QElapsedTimer clock;
    clock.start();
    bool complete = false;
    while (!complete) {
        const qint64 left = timeout.count() - clock.elapsed();
        pollfd ready{m_pipe, POLLIN, 0};
        const int polled = left > 0 ? ::poll(&ready, 1, int(left)) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char chunk[256];
        const ssize_t got = ::read(m_pipe, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        name.append(chunk, got);
        complete = name.endsWith('\n');
    }
    endChild();
    name.chop(1);
    if (!complete || name.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(name);
}

void GlRendererProbe::endChild()
{
    for (int *end : {&m_pipe, &m_hold}) {
        if (*end >= 0)
            ::close(*end);
        *end = -1;
    }
    if (m_child <= 0)
        return;
    // Ended here whether it has answered or not; the hold pipe ends it should the program end first.
    ::kill(m_child, SIGKILL);
    int status = 0;
    while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
    m_child = -1;
}
