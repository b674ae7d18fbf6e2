#include "app/window_frame_fitter.h"

#include <QEvent>
#include <QWindow>

WindowFrameFitter::WindowFrameFitter(QWindow &window, QSize outerSize)
    : QObject(&window)
    , m_window(window)
    , m_outerSize(outerSize)
{
    m_window.installEventFilter(this);
}

bool WindowFrameFitter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_window && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)) {
        const QMargins frame = m_window.frameMargins();
        if (!frame.isNull()) {
            m_window.removeEventFilter(this);
            // The frame's corner stays where it was put (the position is frame-inclusive); only the inner area
            // gives up the room the decorations take.
            m_window.resize(m_outerSize.shrunkBy(frame));
            deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}
