#include "app/window_placement.h"

#include "app/window_frame_fitter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

WindowFrameFitter *prepareWindow(QWindow &window, const WindowOptions &options)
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
    return new WindowFrameFitter(window, options.size.toSize());
}

void revealWindow(QWindow &window, const WindowOptions &options)
{
    if (options.position)
        window.setFramePosition(options.position->toPoint());
    window.show();
    window.requestActivate();
}
