#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

// The six window values read from the settings at start-up.
struct StoredWindowGeometry {
    bool saveWindowPos = false;
    bool saveWindowSize = false;
    std::optional<double> x, y, w, h;
};

// How the main window is sized, placed and titled before it is first shown.
struct WindowOptions {
    QSizeF size;
    bool centre = true;
    QString title;
    // Where the top-left corner goes once the window is ready; none when it is centred instead.
    std::optional<QPointF> position;
};

[[nodiscard]] WindowOptions windowOptionsFor(const StoredWindowGeometry &stored, const QString &title);
