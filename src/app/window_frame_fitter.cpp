#include "app/window_frame_fitter.h"

#include <QEvent>
#include <QWindow>

WindowFrameFitter::WindowFrameFitter(QWindow &window, QSize outerSize)
    : QObject(&window)
    , m_window(window)
    , m_outerSize(outerSize)
{
    m_look.setInterval(kLookIntervalMs);
    connect(&m_look, &QTimer::timeout, this, [this] {
        look();
        if (--m_looksLeft <= 0)
            finish();
    });
    m_window.installEventFilter(this);
}

bool WindowFrameFitter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_window && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)) {
        if (!m_look.isActive() && type == QEvent::Expose) {
            m_shownAt = m_window.framePosition();
            m_look.start();
        }
        look();
    }
    return QObject::eventFilter(watched, event);
}

void WindowFrameFitter::look()
{
    if (m_target.isNull()) {
        const QMargins frame = m_window.frameMargins();
        if (frame.isNull())
            return;
        // The frame's corner stays where it was put; only the inner area gives up the room the decorations
        // take. (A resize alone would take the inner corner for the frame's and move the frame.)
        const QPoint corner = m_window.framePosition();
        m_target = QRect(corner, m_outerSize);
        m_looksLeft = kLooksForFit;
        m_window.resize(m_outerSize.shrunkBy(frame));
        m_window.setFramePosition(corner);
        return;
    }
    if (m_window.frameGeometry() == m_target)
        finish();
}

void WindowFrameFitter::finish()
{
    m_look.stop();
    m_window.removeEventFilter(this);
    // Without a frame the window keeps the inner size it was given where it was shown.
    emit settled(m_target.isNull() ? QRect(m_shownAt, m_outerSize) : m_target);
    deleteLater();
}
