#pragma once

#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"

#include <QTemporaryDir>
#include <memory>

// A storage service with its boxes in a fresh temporary folder; reopen() starts over on the same boxes,
// as after a restart of the program.
class TempStorage
{
public:
    TempStorage() { reopen(); }
    // Over another secret store (a test double), which must outlive this object.
    explicit TempStorage(SecretStore &secrets)
        : m_external(&secrets)
    {
        reopen();
    }
    ~TempStorage() { m_storage.reset(); }

    void reopen()
    {
        m_storage.reset();
        m_storage = std::make_unique<StorageService>(m_dir.path(), m_external ? *m_external : m_secrets);
        blockingWait(m_storage->init());
    }

    [[nodiscard]] StorageService &operator*() const { return *m_storage; }
    [[nodiscard]] StorageService *operator->() const { return m_storage.get(); }
    [[nodiscard]] StorageService *get() const { return m_storage.get(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    SecretStore m_secrets;
    SecretStore *m_external = nullptr;
    std::unique_ptr<StorageService> m_storage;
};
