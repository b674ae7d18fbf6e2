#include "app/window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

void prepareWindow(QWindow &window, const WindowOptions &options)
{
    // Leave full screen, un-maximise and restore before sizing.
    window.setWindowStates(Qt::WindowNoState);
    window.resize(options.size.toSize());
    if (options.centre) {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            window.setPosition(area.x() + (area.width() - window.width()) / 2,
                               area.y() + (area.height() - window.height()) / 2);
        }
    }
    window.setTitle(options.title);
}

void revealWindow(QWindow &window, const WindowOptions &options)
{
    if (options.position)
        window.setPosition(options.position->toPoint());
    window.show();
    window.requestActivate();
}
