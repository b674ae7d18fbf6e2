#include "app/window_options.h"

WindowOptions windowOptionsFor(const StoredWindowGeometry &stored, const QString &title)
{
    WindowOptions options;
    options.title = title;
    options.size = (stored.saveWindowSize && stored.w && stored.h) ? QSizeF(*stored.w, *stored.h) : QSizeF(1280, 800);
    const bool restorePosition = stored.saveWindowPos && stored.x && stored.y;
    options.centre = !restorePosition;
    if (restorePosition)
        options.position = QPointF(*stored.x, *stored.y);
    return options;
}
