#pragma once

#include "l10n/user_error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The system keyring could not be used; the text says whether it is unavailable or locked, and why.
class SecretStoreError : public UserError {
public:
    using UserError::UserError;
};

// Texts kept under keys in the operating system's secure credential store (Secret Service on Linux).
// Without any keyring nothing can be stored there: reading gives none and removing succeeds, while
// writing fails. A locked keyring fails every operation with "The system keyring is locked".
class SecretStore {
public:
    explicit SecretStore(QString serviceName = QStringLiteral("torvik-mqtt"));
    virtual ~SecretStore() = default;
    SecretStore(const SecretStore &) = delete;
    SecretStore &operator=(const SecretStore &) = delete;

    virtual QCoro::Task<void> write(QString key, QString text);
    // None when no entry exists under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key);
    // Removing a missing key is not an error.
    virtual QCoro::Task<void> remove(QString key);

private:
    QString m_serviceName;
};
