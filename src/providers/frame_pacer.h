#pragma once

#include <QObject>

// The rhythm of the window that shows the store: asked for a frame, it emits frameStarting on the GUI thread when the
// next frame is being prepared, before the scene is handed to the renderer. A window that draws nothing (hidden,
// minimised) emits nothing.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks for a frame soon; asking again before it comes asks for the same frame.
    virtual void requestFrame() = 0;

signals:
    void frameStarting();
};
