#include "app/window_placement.h"

#include "app/window_frame_fitter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

void prepareWindow(QWindow &window, const WindowOptions &options)
{
    // Leave full screen, un-maximise and restore before sizing.
    window.setWindowStates(Qt::WindowNoState);
    // The size asked for is the outer one. Until the window is framed the inner area takes all of it; the
    // frame fitter hands the decorations their room once they are known.
    window.resize(options.size.toSize());
    if (options.centre) {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            window.setFramePosition(QPoint(area.x() + (area.width() - window.width()) / 2,
                                           area.y() + (area.height() - window.height()) / 2));
        }
    }
    window.setTitle(options.title);
}

void revealWindow(QWindow &window, const WindowOptions &options)
{
    if (options.position)
        window.setFramePosition(options.position->toPoint());
    new WindowFrameFitter(window, options.size.toSize());
    window.show();
    window.requestActivate();
}
