#pragma once

// Where the environment names no session bus and the user's bus socket is not in its usual place, the D-Bus
// libraries would start a private bus of their own (dbus-launch, on X11) at the first connection: a child
// process that outlives the program and gives it a bus with no keyring and no desktop services on it. This
// names an address that no library can reach instead, so the program runs without a session bus, as it does
// wherever none can be had. Called before the toolkit starts, since the toolkit connects while it starts.
void preventSessionBusAutolaunch();
