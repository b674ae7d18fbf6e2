#include "app/session_bus_address.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace {
const char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// A transport that neither libdbus nor GDBus knows: a connection to it fails at once, with nothing started.
const char kNoBus[] = "disabled:";
} // namespace

void preventSessionBusAutolaunch()
{
    if (!qEnvironmentVariableIsEmpty(kAddressVariable))
        return;
    // Both libraries look for the user's bus here themselves before they think of starting one.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))
        return;
    qputenv(kAddressVariable, kNoBus);
}
