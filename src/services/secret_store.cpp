#include "services/secret_store.h"

#include "services/keyring_probe.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

// Runs one keychain job to its end and returns it for inspection.
template<typename JobT>
QCoro::Task<void> runJob(JobT &job)
{
    job.setAutoDelete(false);
    // Never fall back to the library's plain-text settings file when no keyring can be reached.
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

// "The system keyring is locked" or "... is unavailable", with what failed and the library's reason.
// `operation` is the message key of what was tried.
SecretStoreError failure(KeyringState state, const QKeychain::Job &job, const char *operation)
{
    const bool hasReason = job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound;
    const std::vector<UserText> why{UserText(operation), UserText::verbatim(job.errorString())};
    if (state == KeyringState::Locked)
        return SecretStoreError(hasReason ? UserText("errorKeyringLockedBecause", why) : UserText("errorKeyringLocked"));
    return SecretStoreError(UserText("errorKeyringUnavailable", why));
}

} // namespace

SecretStore::SecretStore(QString serviceName)
    : m_serviceName(std::move(serviceName))
{
}

QCoro::Task<void> SecretStore::write(QString key, QString text)
{
    QKeychain::WritePasswordJob job(m_serviceName);
    job.setKey(key);
    job.setTextData(text);
    co_await runJob(job);
    if (job.error() == QKeychain::NoError)
        co_return;
    const KeyringState state = co_await probeKeyring();
    throw failure(state, job, "errorStoringPassword");
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_serviceName);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() == QKeychain::NoError)
        co_return job.textData();
    // A locked collection hides its entries: "not found" is only believed from an open keyring.
    const KeyringState state = co_await probeKeyring();
    if (state == KeyringState::Absent || (state == KeyringState::Open && job.error() == QKeychain::EntryNotFound))
        co_return std::nullopt;
    throw failure(state, job, "errorReadingPassword");
}

QCoro::Task<void> SecretStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_serviceName);
    job.setKey(key);
    co_await runJob(job);
    // A locked collection may report success while the entry stays; without any keyring nothing can be left.
    const KeyringState state = co_await probeKeyring();
    if (state == KeyringState::Locked)
        throw failure(state, job, "errorDeletingPassword");
    if (state == KeyringState::Open && job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw failure(state, job, "errorDeletingPassword");
}
