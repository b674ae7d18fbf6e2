#pragma once

#include "l10n/user_text.h"

#include <QString>

// Why a connect failed before the broker answered, found by opening the address again: the name lookup, the
// TCP connection and, for `tls`, the handshake and the check of the server's certificate the way the client
// makes it. Falls back to the client library's own text when the probe finds nothing wrong. Blocks for up to
// a few seconds.
[[nodiscard]] UserText probeConnectFailure(const QString &host, int port, bool tls, const QString &clientText);
