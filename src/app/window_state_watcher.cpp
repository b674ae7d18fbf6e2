#include "app/window_state_watcher.h"

#include "app/window_frame_fitter.h"

#include "providers/save_window_pos_notifier.h"
#include "providers/save_window_size_notifier.h"
#include "services/storage_service.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QWindow>

Q_LOGGING_CATEGORY(lcWindowState, "torvik.window", QtWarningMsg)

WindowStateWatcher::WindowStateWatcher(QWindow &window, StorageService &storage,
                                       const SaveWindowPosNotifier &positionFlag,
                                       const SaveWindowSizeNotifier &sizeFlag, bool enabled, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_storage(storage)
    , m_positionFlag(positionFlag)
    , m_sizeFlag(sizeFlag)
    , m_enabled(enabled)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSaveDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Start-up placement and the window manager's framing settle where the window was put: no save.
        if (m_window.frameGeometry() != m_known)
            persist();
    });
    m_known = m_window.frameGeometry();
    if (m_enabled)
        m_window.installEventFilter(this);
}

WindowStateWatcher::~WindowStateWatcher()
{
    m_timer.stop();
    if (m_enabled)
        m_window.removeEventFilter(this);
}

bool WindowStateWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // Where start-up placed the window: moves and resizes that only confirm it are not the user's.
            m_known = m_window.frameGeometry();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // A closed window reports its teardown as moves and resizes; those are not the user's.
            if (!m_holding && m_window.isVisible() && m_window.frameGeometry() != m_known)
                schedulePersist();
            break;
        case QEvent::Close:
            m_timer.stop();
            persist();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowStateWatcher::holdUntilSettled(WindowFrameFitter &fitter)
{
    m_holding = true;
    connect(&fitter, &WindowFrameFitter::settled, this, [this](const QRect &placement) {
        m_holding = false;
        m_known = placement;
        if (m_window.isVisible() && m_window.frameGeometry() != placement)
            schedulePersist();
    });
}

void WindowStateWatcher::schedulePersist()
{
    m_timer.start();
}

QCoro::Task<void> WindowStateWatcher::persist()
{
    const bool savePosition = m_positionFlag.value();
    const bool saveSize = m_sizeFlag.value();
    if (!savePosition && !saveSize)
        co_return;
    // The outer frame: its top-left corner and size, title bar and borders included, as start-up restores it.
    const QRect bounds = m_window.frameGeometry();
    m_known = bounds;
    const double x = savePosition ? bounds.x() : m_storage.windowX().value_or(bounds.x());
    const double y = savePosition ? bounds.y() : m_storage.windowY().value_or(bounds.y());
    const double w = saveSize ? bounds.width() : m_storage.windowW().value_or(bounds.width());
    const double h = saveSize ? bounds.height() : m_storage.windowH().value_or(bounds.height());
    try {
        co_await m_storage.setWindowRect(x, y, w, h);
    } catch (const std::exception &error) {
        // A failed save keeps the earlier values; the next move, resize or close tries again.
        qCDebug(lcWindowState) << "window geometry not saved:" << error.what();
    }
}
