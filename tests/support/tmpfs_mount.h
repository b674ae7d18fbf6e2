#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs mounted over a fresh temporary folder, for tests of a full or read-only disk. The mount lives in
// a mount namespace of the calling thread's own, so it vanishes with the process even when a test dies midway;
// the destructor unmounts it. Mounting needs root: without it, isMounted() is false and whyNot() says why.
class TmpfsMount
{
public:
    explicit TmpfsMount(qint64 bytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }
    [[nodiscard]] const QString &whyNot() const { return m_whyNot; }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    // Makes the mounted file system read-only; false with whyNot() set when that fails.
    bool remountReadOnly();
    // Writes a filler file until the file system has no room left; freeRoom() deletes it again.
    void fill() const;
    void freeRoom() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};
