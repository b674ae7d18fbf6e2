#include "app/window_frame_pacer.h"

WindowFramePacer::WindowFramePacer(QQuickWindow &window, QObject *parent)
    : FramePacer(parent)
    , m_window(&window)
{
    // Direct: the signal comes on the GUI thread in every render loop, and whatever its listeners change is in this
    // frame's synchronisation or, when it needs a new layout, in the next frame.
    connect(&window, &QQuickWindow::afterAnimating, this, &FramePacer::frameStarting, Qt::DirectConnection);
}

void WindowFramePacer::requestFrame()
{
    if (m_window)
        m_window->update();
}
