#pragma once

#include <QObject>
#include <QSize>

class QWindow;

// Keeps the main window's outer size at the size start-up asked for. The window manager's frame is unknown
// until it has decorated the shown window; then the inner area shrinks by the frame once, so that the frame
// (title bar and borders included) has the stored or default size. It removes itself afterwards.
class WindowFrameFitter : public QObject
{
    Q_OBJECT

public:
    WindowFrameFitter(QWindow &window, QSize outerSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWindow &m_window;
    QSize m_outerSize;
};
