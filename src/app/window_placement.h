#pragma once

#include "app/window_options.h"

class QWindow;

// Brings the window to a normal state, sizes, centres (on the display under the pointer) and titles it.
void prepareWindow(QWindow &window, const WindowOptions &options);
// Moves the window to its stored corner when there is one, then shows and focuses it.
void revealWindow(QWindow &window, const WindowOptions &options);
