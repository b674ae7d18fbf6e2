#pragma once

#include <QString>

// Locks the test keyring's default collection (the Secret Service's Lock call) for the lifetime of the
// object, and unlocks it again with the unlock password that the test script gave the keyring daemon.
// Both throw std::runtime_error when the keyring does not do as asked.
class KeyringLock
{
public:
    KeyringLock();
    ~KeyringLock();
    KeyringLock(const KeyringLock &) = delete;
    KeyringLock &operator=(const KeyringLock &) = delete;

    // Whether the default collection is locked right now.
    [[nodiscard]] static bool isLocked();

private:
    QString m_collection;
};
