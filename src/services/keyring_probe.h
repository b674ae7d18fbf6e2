#pragma once

#include <QCoro/QCoroTask>

// What the desktop's keyring says about itself: none can be reached, the collection that new passwords go
// to is locked, or it is open. The keyring library reports a locked collection as "nothing stored" (or
// not at all), so the secret store asks this after a job failed or found nothing.
enum class KeyringState { Absent, Locked, Open };

// Asks the session bus; never throws. A keyring whose lock state cannot be told counts as open.
QCoro::Task<KeyringState> probeKeyring();
