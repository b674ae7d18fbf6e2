#pragma once

#include "l10n/user_error.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace box {

// A box could not be opened, read or written; the text names the cause.
class BoxError : public UserError {
public:
    using UserError::UserError;
};

// Value type 0.
struct Null {
    bool operator==(const Null &) const = default;
};
// Value types 5 to 12 (lists and maps): recognised on reading, never written by this program.
struct Unsupported {
    int typeId = 0;
    bool operator==(const Unsupported &) const = default;
};

// A stored value: null, integer (type 1), real (2), boolean (3), text (4) or an unsupported kind.
using Value = std::variant<Null, std::int64_t, double, bool, QString, Unsupported>;
// Integer keys order before text keys; text keys compare code unit by code unit.
using Key = std::variant<quint32, QString>;

// The number held by an integer or real value, or none for any other kind.
[[nodiscard]] std::optional<double> numberOf(const Value &value);

// What opening a box repaired: which box, where the first damage lay, how many entries could not be read
// (a damaged stretch of the file counts as one), how many entries after the first damage were read and
// kept, and where the whole damaged file was copied before anything was changed.
struct Recovery {
    QString boxName;
    qint64 offset = 0;
    int unreadable = 0;
    int laterKept = 0;
    QString copyPath;
};

// One open box: an append-only log of checksummed frames replayed into memory, compacted when stale.
class Box {
public:
    // The two file-name extensions shared by every box.
    static constexpr const char *kFileExtension = ".box";
    static constexpr const char *kCompactionExtension = ".boxc";
    static constexpr const char *kLockExtension = ".lock";

    // Opens (creating when missing) the box `name` in `directory`. Throws BoxError, also when another
    // process or handle already holds the box's lock.
    [[nodiscard]] static std::unique_ptr<Box> open(const QString &directory, const QString &name);
    ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    [[nodiscard]] std::optional<Value> get(const Key &key) const;
    [[nodiscard]] bool contains(const Key &key) const { return m_entries.count(key) != 0; }
    // Appends one value frame; throws BoxError when the write fails (memory and file are left as before).
    void put(const Key &key, const Value &value);
    // Appends one deletion frame when the key exists; a missing key writes nothing.
    void remove(const Key &key);
    // Live entries in key order.
    [[nodiscard]] std::vector<std::pair<Key, Value>> entries() const;
    [[nodiscard]] std::vector<Value> values() const;
    [[nodiscard]] int size() const { return int(m_entries.size()); }
    [[nodiscard]] int staleCount() const { return m_staleCount; }
    [[nodiscard]] qint64 writePosition() const { return m_writePos; }
    [[nodiscard]] QString filePath() const { return m_path; }
    [[nodiscard]] const QString &name() const { return m_name; }
    // Set when opening found damaged frames.
    [[nodiscard]] const std::optional<Recovery> &recovery() const { return m_recovery; }
    // Closes the files and deletes the lock file. The program itself never closes its boxes.
    void close();

private:
    struct Entry {
        Value value;
        qint64 offset = 0;
        qint64 length = 0;
    };

    Box(QString directory, QString name);
    void openFiles();
    // Replays the file into memory; a damaged file is copied aside, then its damaged tail is cut off and
    // it is rewritten without damage and skipped frames before that.
    void replay();
    [[nodiscard]] QString keepDamagedCopy(const QByteArray &bytes) const;
    // Reopens the file and replays it: memory and write position follow what is on disk.
    void reload();
    void append(const std::vector<std::pair<Key, std::optional<Value>>> &ops);
    void compactIfNeeded();
    void compact();

    QString m_dir;
    QString m_name;
    QString m_path;
    QString m_compactPath;
    QString m_lockPath;
    int m_readFd = -1;
    int m_writeFd = -1;
    int m_lockFd = -1;
    qint64 m_writePos = 0;
    int m_staleCount = 0;
    std::map<Key, Entry> m_entries;
    std::optional<Recovery> m_recovery;
    bool m_needsReload = false;
};

} // namespace box
