#include "services/secret_store.h"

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

[[noreturn]] void raise(const QKeychain::Job &job, const char *operation)
{
    throw SecretStoreError(QStringLiteral("The system keyring is unavailable (%1 failed: %2)")
                               .arg(QString::fromLatin1(operation), job.errorString())
                               .toStdString());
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
    if (job.error() != QKeychain::NoError)
        raise(job, "storing a password");
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_serviceName);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        raise(job, "reading a password");
    co_return job.textData();
}

QCoro::Task<void> SecretStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_serviceName);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        raise(job, "deleting a password");
}
