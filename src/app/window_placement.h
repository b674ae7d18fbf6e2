#pragma once

#include "app/window_options.h"

class QWindow;

// Brings the window to a normal state, sizes, centres (on the display under the pointer) and titles it.
// Size and corner are the outer frame's, decorations included.
void prepareWindow(QWindow &window, const WindowOptions &options);
// Moves the window's frame to its stored corner when there is one, then shows and focuses it.
void revealWindow(QWindow &window, const WindowOptions &options);
