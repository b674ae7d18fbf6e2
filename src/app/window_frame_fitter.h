#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

class QWindow;

// Keeps the main window's outer size at the size start-up asked for. The window manager's frame is unknown
// until it has decorated the shown window; then the inner area shrinks by the frame once, so that the frame
// (title bar and borders included) has the stored or default size at the corner it was given. `settled` tells
// when the window stands where start-up put it, or when that is no longer awaited (no frame came, or the fitted
// geometry did not come in time); the fitter then removes itself.
class WindowFrameFitter : public QObject
{
    Q_OBJECT

public:
    WindowFrameFitter(QWindow &window, QSize outerSize);

signals:
    // `placement`: the outer geometry start-up gave the window.
    void settled(const QRect &placement);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void look();
    void finish();

    static constexpr int kLookIntervalMs = 50;
    // Window managers frame a window before they map it; a frame not known shortly after the first expose
    // will not come.
    static constexpr int kLooksForFrame = 4;
    // How long the window manager may take to carry out the fitted size.
    static constexpr int kLooksForFit = 40;

    QWindow &m_window;
    QSize m_outerSize;
    QTimer m_look;
    int m_looksLeft = kLooksForFrame;
    QRect m_target; // the outer geometry asked for once the frame is known
    QPoint m_shownAt; // the frame's corner when the window was first exposed
};
