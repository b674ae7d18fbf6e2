#include "services/box/box.h"

#include "services/box/frame_codec.h"

#include <QByteArray>
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBox, "torvik.storage.box", QtWarningMsg)

namespace box {
namespace {

constexpr int kCompactMinStale = 60;
constexpr double kCompactRatio = 0.15;
constexpr qint64 kCopyBuffer = 64000;
// Box files hold hosts, user names and will payloads: readable by their owner only.
constexpr mode_t kFileMode = 0600;

// What failed on `path` (the message key `what`), with the operating system's reason for the last call.
UserText describe(const char *what, const QString &path)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return UserText(what, {UserText::verbatim(path), UserText::verbatim(reason)});
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Writes all of `data` at `offset`; false with errno set on failure.
bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Reads exactly `size` bytes at `offset`; false on error or end of file.
bool readAllAt(int fd, char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

void syncDirectory(const QString &dir)
{
    const int fd = ::open(nativePath(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::optional<double> numberOf(const Value &value)
{
    if (const auto *i = std::get_if<std::int64_t>(&value))
        return double(*i);
    if (const auto *d = std::get_if<double>(&value))
        return *d;
    return std::nullopt;
}

Box::Box(QString directory, QString name)
    : m_dir(std::move(directory))
    , m_name(std::move(name).toLower())
{
    while (m_dir.size() > 1 && m_dir.endsWith(QDir::separator()))
        m_dir.chop(1);
    const QString base = m_dir + QDir::separator() + m_name;
    m_path = base + QLatin1String(kFileExtension);
    m_compactPath = base + QLatin1String(kCompactionExtension);
    m_lockPath = base + QLatin1String(kLockExtension);
}

Box::~Box()
{
    closeFd(m_readFd);
    closeFd(m_writeFd);
    closeFd(m_lockFd);
}

std::unique_ptr<Box> Box::open(const QString &directory, const QString &name)
{
    std::unique_ptr<Box> box(new Box(directory, name));
    if (!QDir().mkpath(box->m_dir))
        throw BoxError(describe("errorBoxCreateFolder", box->m_dir));

    // The lock comes first: a second process must fail before it touches any file of the box.
    box->m_lockFd = ::open(nativePath(box->m_lockPath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (box->m_lockFd < 0)
        throw BoxError(describe("errorBoxOpenLockFile", box->m_lockPath));
    if (::flock(box->m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw BoxError(UserText("errorBoxInUse", {UserText::verbatim(box->m_name), UserText::verbatim(box->m_lockPath)}));
        throw BoxError(describe("errorBoxLock", box->m_lockPath));
    }

    bool created = false;
    if (QFile::exists(box->m_path)) {
        if (QFile::exists(box->m_compactPath))
            QFile::remove(box->m_compactPath);
    } else if (QFile::exists(box->m_compactPath)) {
        std::puts("Restoring compacted file.");
        std::fflush(stdout);
        if (::rename(nativePath(box->m_compactPath).constData(), nativePath(box->m_path).constData()) != 0)
            throw BoxError(describe("errorBoxRestore", box->m_compactPath));
        syncDirectory(box->m_dir);
    } else {
        created = true;
    }
    box->openFiles();
    // A new box file's name is on disk before anything is written into it.
    if (created)
        syncDirectory(box->m_dir);
    box->replay();
    return box;
}

void Box::openFiles()
{
    const QByteArray path = nativePath(m_path);
    m_writeFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (m_writeFd < 0)
        throw BoxError(describe("errorBoxOpenForWriting", m_path));
    m_readFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_readFd < 0)
        throw BoxError(describe("errorBoxOpenForReading", m_path));
    struct stat st {};
    if (::fstat(m_readFd, &st) != 0)
        throw BoxError(describe("errorBoxReadSize", m_path));
    m_writePos = st.st_size;
}

void Box::replay()
{
    QByteArray bytes(m_writePos, Qt::Uninitialized);
    if (!readAllAt(m_readFd, bytes.data(), bytes.size(), 0))
        throw BoxError(describe("errorBoxRead", m_path));

    m_entries.clear();
    m_staleCount = 0;
    ReplayResult result;
    try {
        result = replayFrames(bytes, [this](Frame &&frame) {
            auto it = m_entries.find(frame.key);
            if (it != m_entries.end())
                ++m_staleCount;
            if (frame.value)
                m_entries.insert_or_assign(std::move(frame.key), Entry{std::move(*frame.value), frame.offset, frame.length});
            else if (it != m_entries.end())
                m_entries.erase(it);
        });
    } catch (const FrameError &error) {
        throw BoxError(UserText("errorBoxDamagedFrame", {error.text(), UserText::verbatim(m_name), UserText::verbatim(m_path),
                                                         UserText::number(error.offset)}));
    }
    if (result.damaged.empty() && result.skipped.empty())
        return;

    // Nothing is cut or rewritten before the whole damaged file is safe beside it.
    const qint64 firstDamage = result.firstDamage(bytes.size());
    const QString copy = keepDamagedCopy(bytes);
    m_recovery = Recovery{m_name, firstDamage, int(result.damaged.size() + result.skipped.size()),
                          result.readAfterDamage, copy};
    std::fprintf(stderr,
                 "Recovering corrupted box. Box \"%s\" (%s) is damaged at byte %lld: %d entries could not be read, "
                 "%d later entries were kept; the damaged file was copied to %s.\n",
                 qPrintable(m_name), qPrintable(m_path), static_cast<long long>(firstDamage), m_recovery->unreadable,
                 m_recovery->laterKept, qPrintable(copy));
    std::fflush(stderr);
    // A damaged tail is cut off where it begins: the next write starts there.
    const bool damagedTail = !result.damaged.empty() && result.damaged.back().end == bytes.size();
    if (damagedTail) {
        const qint64 tail = result.damaged.back().start;
        if (::ftruncate(m_writeFd, off_t(tail)) != 0 || ::fdatasync(m_writeFd) != 0)
            throw BoxError(describe("errorBoxCutTail", m_path));
        m_writePos = tail;
    }
    if (result.damaged.size() > (damagedTail ? 1u : 0u) || !result.skipped.empty()) {
        // Damage before the end and skipped frames back no entry: rewriting the file with only its live
        // frames keeps the next start quiet.
        m_staleCount += int(result.skipped.size());
        try {
            compact();
        } catch (const BoxError &error) {
            qCWarning(lcBox) << "could not rewrite" << m_path << "without its unreadable frames:" << error.what();
            QFile::remove(m_compactPath);
            // Only a failure after the rename leaves the files closed; they are reopened before the next write.
            m_needsReload = m_readFd < 0 || m_writeFd < 0;
        }
    }
}

QString Box::keepDamagedCopy(const QByteArray &bytes) const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_path + QStringLiteral(".damaged-") + stamp;
    for (int attempt = 1;; ++attempt) {
        const QString copy = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        // Never overwrites an earlier copy.
        const int fd = ::open(nativePath(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw BoxError(describe("errorBoxKeepCopy", copy));
        const bool written = writeAllAt(fd, bytes.constData(), bytes.size(), 0) && ::fsync(fd) == 0;
        const UserText error = written ? UserText() : describe("errorBoxWriteCopy", copy);
        ::close(fd);
        if (!written) {
            QFile::remove(copy);
            throw BoxError(error);
        }
        syncDirectory(m_dir);
        return copy;
    }
}

void Box::reload()
{
    closeFd(m_readFd);
    closeFd(m_writeFd);
    openFiles();
    replay();
}

std::optional<Value> Box::get(const Key &key) const
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.value;
}

void Box::put(const Key &key, const Value &value)
{
    append({{key, value}});
}

void Box::remove(const Key &key)
{
    if (!contains(key))
        return;
    append({{key, std::nullopt}});
}

void Box::append(const std::vector<std::pair<Key, std::optional<Value>>> &ops)
{
    if (m_needsReload) {
        reload();
        m_needsReload = false;
    }
    if (m_writeFd < 0)
        throw BoxError(UserText("errorBoxClosed", {UserText::verbatim(m_name)}));

    // Encode first: a key or value that cannot be written changes nothing.
    QByteArray buffer;
    std::vector<qint64> lengths;
    for (const auto &[key, value] : ops) {
        const QByteArray frame = encodeFrame(key, value);
        lengths.push_back(frame.size());
        buffer.append(frame);
    }

    // Readers see the new values at once; remember what was replaced to undo a failed write.
    std::vector<std::pair<Key, std::optional<Entry>>> undo;
    int staleBefore = m_staleCount;
    qint64 offset = m_writePos;
    for (size_t i = 0; i < ops.size(); ++i) {
        const auto &[key, value] = ops[i];
        auto it = m_entries.find(key);
        undo.emplace_back(key, it == m_entries.end() ? std::nullopt : std::optional<Entry>(it->second));
        if (it != m_entries.end())
            ++m_staleCount;
        if (value)
            m_entries.insert_or_assign(key, Entry{*value, offset, lengths[i]});
        else if (it != m_entries.end())
            m_entries.erase(it);
        offset += lengths[i];
    }

    // A completed write is on disk before it is reported done.
    if (!writeAllAt(m_writeFd, buffer.constData(), buffer.size(), m_writePos) || ::fdatasync(m_writeFd) != 0) {
        const UserText error = describe("errorBoxWriteTo", m_path);
        // Drop any partial bytes so that the file ends where it ended before.
        if (::ftruncate(m_writeFd, off_t(m_writePos)) != 0)
            qCWarning(lcBox) << "could not cut a partial write of" << m_path;
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            if (it->second)
                m_entries.insert_or_assign(it->first, *it->second);
            else
                m_entries.erase(it->first);
        }
        m_staleCount = staleBefore;
        throw BoxError(error);
    }
    m_writePos = offset;
    compactIfNeeded();
}

void Box::compactIfNeeded()
{
    if (m_staleCount <= kCompactMinStale)
        return;
    if (!m_entries.empty() && double(m_staleCount) / double(m_entries.size()) <= kCompactRatio)
        return;
    try {
        compact();
    } catch (const BoxError &error) {
        qCWarning(lcBox) << "compaction failed:" << error.what();
        QFile::remove(m_compactPath);
        // The failure may have come after the rename, with the files closed or the offsets stale: what is
        // on disk is read again before anything else is appended.
        m_needsReload = true;
        try {
            reload();
            m_needsReload = false;
        } catch (const BoxError &reloadError) {
            qCWarning(lcBox) << "could not read" << m_path << "again:" << reloadError.what();
        }
    }
}

void Box::compact()
{
    std::vector<Entry *> live;
    live.reserve(m_entries.size());
    for (auto &[key, entry] : m_entries)
        live.push_back(&entry);
    std::sort(live.begin(), live.end(), [](const Entry *a, const Entry *b) { return a->offset < b->offset; });

    const int out = ::open(nativePath(m_compactPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (out < 0)
        throw BoxError(describe("errorBoxCreate", m_compactPath));
    QByteArray buffer;
    buffer.reserve(kCopyBuffer);
    qint64 written = 0;
    auto flush = [&] {
        if (!writeAllAt(out, buffer.constData(), buffer.size(), written)) {
            const UserText error = describe("errorBoxWrite", m_compactPath);
            ::close(out);
            throw BoxError(error);
        }
        written += buffer.size();
        buffer.clear();
    };
    std::vector<qint64> newOffsets;
    newOffsets.reserve(live.size());
    qint64 running = 0;
    for (const Entry *entry : live) {
        QByteArray frame(entry->length, Qt::Uninitialized);
        if (!readAllAt(m_readFd, frame.data(), frame.size(), entry->offset)) {
            ::close(out);
            throw BoxError(UserText("errorBoxCompactEof"));
        }
        if (buffer.size() + frame.size() > kCopyBuffer && !buffer.isEmpty())
            flush();
        buffer.append(frame);
        newOffsets.push_back(running);
        running += entry->length;
    }
    flush();
    // The compacted copy is on disk before the box file is replaced.
    if (::fsync(out) != 0) {
        const UserText error = describe("errorBoxFlush", m_compactPath);
        ::close(out);
        throw BoxError(error);
    }
    ::close(out);

    closeFd(m_readFd);
    closeFd(m_writeFd);
    if (::rename(nativePath(m_compactPath).constData(), nativePath(m_path).constData()) != 0) {
        const UserText error = describe("errorBoxReplace", m_path);
        openFiles();
        throw BoxError(error);
    }
    syncDirectory(m_dir);
    openFiles();
    for (size_t i = 0; i < live.size(); ++i)
        live[i]->offset = newOffsets[i];
    m_staleCount = 0;
}

std::vector<std::pair<Key, Value>> Box::entries() const
{
    std::vector<std::pair<Key, Value>> result;
    result.reserve(m_entries.size());
    for (const auto &[key, entry] : m_entries)
        result.emplace_back(key, entry.value);
    return result;
}

std::vector<Value> Box::values() const
{
    std::vector<Value> result;
    result.reserve(m_entries.size());
    for (const auto &[key, entry] : m_entries)
        result.push_back(entry.value);
    return result;
}

void Box::close()
{
    closeFd(m_readFd);
    closeFd(m_writeFd);
    if (m_lockFd >= 0) {
        QFile::remove(m_lockPath);
        closeFd(m_lockFd);
    }
}

} // namespace box
