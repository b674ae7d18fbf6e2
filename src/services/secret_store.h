#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

// The system keyring could not be used; the message says that it is unavailable and why.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Texts kept under keys in the operating system's secure credential store (Secret Service on Linux).
class SecretStore {
public:
    explicit SecretStore(QString serviceName = QStringLiteral("torvik-mqtt"));

    QCoro::Task<void> write(QString key, QString text);
    // None when no entry exists under the key.
    QCoro::Task<std::optional<QString>> read(QString key);
    // Removing a missing key is not an error.
    QCoro::Task<void> remove(QString key);

private:
    QString m_serviceName;
};
