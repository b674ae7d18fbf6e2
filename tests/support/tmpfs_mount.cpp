#include "support/tmpfs_mount.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString lastError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Once per thread: a private copy of the mount table, so that nothing mounted here reaches the host.
bool ownMountNamespace(QString &whyNot)
{
    thread_local bool done = false;
    if (done)
        return true;
    if (::unshare(CLONE_NEWNS) != 0) {
        whyNot = lastError("unshare of the mount namespace");
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        whyNot = lastError("making the mounts private");
        return false;
    }
    done = true;
    return true;
}

} // namespace

TmpfsMount::TmpfsMount(qint64 bytes)
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder to mount on");
        return;
    }
    if (!ownMountNamespace(m_whyNot))
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_whyNot = lastError("mount of a tmpfs");
        return;
    }
    m_mounted = true;
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted && ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH) != 0)
        qWarning("could not unmount %s: %s", qPrintable(m_dir.path()), std::strerror(errno));
}

bool TmpfsMount::remountReadOnly()
{
    if (::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        m_whyNot = lastError("remount read-only");
        return false;
    }
    return true;
}

void TmpfsMount::fill() const
{
    const int fd = ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const QByteArray block(4096, '\0');
    while (fd >= 0 && ::write(fd, block.constData(), size_t(block.size())) == block.size()) {
    }
    ::close(fd);
}

void TmpfsMount::freeRoom() const
{
    QFile::remove(m_dir.filePath(QStringLiteral("filler")));
}
