#pragma once

// Where the window system gives no refresh signal of its own (X11 with the software scene graph, say), the toolkit
// paces the frames that animations ask for with a 5 ms timer: about three frames drawn for each one the screen
// shows. This paces them once per refresh of a common 60 Hz display instead, unless the user set the pace through
// QT_QPA_UPDATE_IDLE_TIME. Called before the toolkit starts, since it reads the pace once.
void paceFramesToTheDisplay();
