#pragma once

#include "providers/frame_pacer.h"

#include <QPointer>
#include <QQuickWindow>

// The frame pacer of a Qt Quick window: a request schedules a frame of the window, and every frame it prepares, asked
// for or not, is announced once its animations are advanced and its items polished, on the GUI thread.
class WindowFramePacer : public FramePacer
{
    Q_OBJECT

public:
    explicit WindowFramePacer(QQuickWindow &window, QObject *parent = nullptr);

    void requestFrame() override;

private:
    QPointer<QQuickWindow> m_window;
};
