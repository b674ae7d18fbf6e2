#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QRect>
#include <QTimer>

class QWindow;
class StorageService;
class SaveWindowPosNotifier;
class SaveWindowSizeNotifier;
class WindowFrameFitter;

// Remembers the main window's size and position when the settings ask for it: a burst of moves and
// resizes is saved once, 400 ms after its last event; closing the window saves at once. Values are the outer
// frame's corner and size. Created before the window is shown, it takes the start-up placement for what it is.
class WindowStateWatcher : public QObject
{
    Q_OBJECT

public:
    WindowStateWatcher(QWindow &window, StorageService &storage, const SaveWindowPosNotifier &positionFlag,
                       const SaveWindowSizeNotifier &sizeFlag, bool enabled, QObject *parent = nullptr);
    ~WindowStateWatcher() override;

    static constexpr int kSaveDelayMs = 400;

    // Until the fitter has settled the window passes through start-up placement, which is not the user's; a
    // window that then stands elsewhere than start-up put it was moved or resized by the user meanwhile.
    void holdUntilSettled(WindowFrameFitter &fitter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedulePersist();
    QCoro::Task<void> persist();

    QWindow &m_window;
    StorageService &m_storage;
    const SaveWindowPosNotifier &m_positionFlag;
    const SaveWindowSizeNotifier &m_sizeFlag;
    bool m_enabled;
    QTimer m_timer;
    // The outer geometry last placed or saved; a timer that finds the window there again saves nothing.
    QRect m_known;
    bool m_holding = false;
};
