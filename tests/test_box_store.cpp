// The box store: byte layout of frames, replay and recovery, compaction, locking and failed writes.
#include "services/box/box.h"
#include "services/box/frame_codec.h"
#include "support/file_size_limit.h"
#include "support/stderr_capture.h"
#include "support/tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <sys/stat.h>

using namespace box;

namespace {

// An independent bitwise CRC-32 (IEEE 802.3), so the test does not reuse the store's own checksum code.
quint32 referenceCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

quint32 le32(const QByteArray &b, qint64 at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Frame offsets of a log, found with the independent reader.
QList<qint64> frameOffsets(const QByteArray &log)
{
    QList<qint64> offsets;
    for (qint64 at = 0; at + 4 <= log.size();) {
        offsets.append(at);
        at += le32(log, at);
    }
    return offsets;
}

// Permission bits of a file.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

class BoxStoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString boxFile(const QString &name) const { return m_dir.filePath(name + QLatin1String(Box::kFileExtension)); }
    QString compactFile(const QString &name) const
    {
        return m_dir.filePath(name + QLatin1String(Box::kCompactionExtension));
    }

private slots:
    void init()
    {
        for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
    }

    void textFrameLayoutIsExact()
    {
        {
            auto box = Box::open(m_dir.path(), QStringLiteral("settings"));
            box->put(QStringLiteral("themeMode"), QStringLiteral("dark"));
        }
        const QByteArray file = readFile(boxFile(QStringLiteral("settings")));
        QCOMPARE(file.size(), 28);
        QCOMPARE(le32(file, 0), 28u);
        QCOMPARE(quint8(file[4]), quint8(1));
        QCOMPARE(quint8(file[5]), quint8(9));
        QCOMPARE(file.mid(6, 9), QByteArray("themeMode"));
        QCOMPARE(quint8(file[15]), quint8(4));
        QCOMPARE(le32(file, 16), 4u);
        QCOMPARE(file.mid(20, 4), QByteArray("dark"));
        QCOMPARE(le32(file, 24), referenceCrc(file.left(24)));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("settings.lock"))));
    }

    void valueKindsRoundTrip()
    {
        {
            auto box = Box::open(m_dir.path(), QStringLiteral("kinds"));
            box->put(QStringLiteral("null"), Null{});
            box->put(QStringLiteral("int"), std::int64_t(-42));
            box->put(QStringLiteral("real"), 2.5);
            box->put(QStringLiteral("bool"), true);
            box->put(QStringLiteral("text"), QStringLiteral("Жж ✓"));
            box->put(quint32(7), QStringLiteral("integer key"));
        }
        auto box = Box::open(m_dir.path(), QStringLiteral("kinds"));
        QCOMPARE(*box->get(QStringLiteral("null")), Value(Null{}));
        QCOMPARE(*box->get(QStringLiteral("int")), Value(std::int64_t(-42)));
        QCOMPARE(numberOf(*box->get(QStringLiteral("int"))), std::optional<double>(-42.0));
        QCOMPARE(*box->get(QStringLiteral("real")), Value(2.5));
        QCOMPARE(*box->get(QStringLiteral("bool")), Value(true));
        QCOMPARE(*box->get(QStringLiteral("text")), Value(QStringLiteral("Жж ✓")));
        // Integer keys come first in iteration, then text keys in code-unit order.
        const auto entries = box->entries();
        QCOMPARE(entries.front().first, Key(quint32(7)));
        QCOMPARE(entries[1].first, Key(QStringLiteral("bool")));
        QCOMPARE(entries.back().first, Key(QStringLiteral("text")));
    }

    void putTwiceThenDeleteMissing()
    {
        auto box = Box::open(m_dir.path(), QStringLiteral("settings"));
        box->put(QStringLiteral("themeMode"), QStringLiteral("dark"));
        box->put(QStringLiteral("themeMode"), QStringLiteral("dark"));
        QCOMPARE(readFile(boxFile(QStringLiteral("settings"))).size(), 56);
        QCOMPARE(box->size(), 1);
        QCOMPARE(box->staleCount(), 1);

        box->remove(QStringLiteral("missing"));
        QCOMPARE(readFile(boxFile(QStringLiteral("settings"))).size(), 56);

        box->remove(QStringLiteral("themeMode"));
        QCOMPARE(box->size(), 0);
        QCOMPARE(box->staleCount(), 2);
        // A deletion frame is length + key + checksum: 4 + 1 + 1 + 9 + 4.
        QCOMPARE(readFile(boxFile(QStringLiteral("settings"))).size(), 56 + 19);
    }

    void tailCutAtEveryOffsetRecoversEarlierFrames()
    {
        {
            auto box = Box::open(m_dir.path(), QStringLiteral("cut"));
            box->put(QStringLiteral("a"), QStringLiteral("first"));
            box->put(QStringLiteral("b"), 1.5);
            box->put(QStringLiteral("c"), QStringLiteral("the last frame"));
        }
        const QByteArray full = readFile(boxFile(QStringLiteral("cut")));
        const qint64 lastStart = frameOffsets(full).last();
        for (qint64 cut = lastStart; cut < full.size(); ++cut) {
            writeFile(boxFile(QStringLiteral("cut")), full.left(cut));
            auto box = Box::open(m_dir.path(), QStringLiteral("cut"));
            QCOMPARE(box->size(), 2);
            QCOMPARE(*box->get(QStringLiteral("a")), Value(QStringLiteral("first")));
            QVERIFY(!box->contains(QStringLiteral("c")));
            QCOMPARE(box->writePosition(), lastStart);
            box->put(QStringLiteral("d"), true);
            const QByteArray after = readFile(boxFile(QStringLiteral("cut")));
            QCOMPARE(frameOffsets(after).last(), lastStart);
            box.reset();
            QCOMPARE(Box::open(m_dir.path(), QStringLiteral("cut"))->size(), 3);
        }
    }

    // Opening a damaged box keeps a byte-identical copy of it, says so on standard error at once with what
    // was lost, and keeps every frame it can trust: those before the damage, and those after it, where
    // reading goes on at the next whole frame.
    void damagedBoxIsCopiedAndRepaired_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QList<int>>("damagedFrames");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("laterKept");
        QTest::newRow("bit flip in a middle frame") << "flip" << QList<int>{1} << QStringList({"a", "c", "d"}) << 2;
        QTest::newRow("length of a middle frame too long")
            << "length" << QList<int>{1} << QStringList({"a", "c", "d"}) << 2;
        QTest::newRow("two frames apart") << "flip" << QList<int>{0, 2} << QStringList({"b", "d"}) << 2;
        QTest::newRow("two frames in a row") << "zeros" << QList<int>{1, 2} << QStringList({"a", "d"}) << 1;
        QTest::newRow("valid checksum, bad value layout")
            << "layout" << QList<int>{1} << QStringList({"a", "c", "d"}) << 2;
        QTest::newRow("cut tail") << "cut" << QList<int>{3} << QStringList({"a", "b", "c"}) << 0;
    }

    void damagedBoxIsCopiedAndRepaired()
    {
        QFETCH(QString, damage);
        QFETCH(QList<int>, damagedFrames);
        QFETCH(QStringList, kept);
        QFETCH(int, laterKept);
        const QString name = QStringLiteral("damaged");
        {
            auto box = Box::open(m_dir.path(), name);
            for (const char *key : {"a", "b", "c", "d"})
                box->put(QString::fromLatin1(key), QStringLiteral("value of ") + QLatin1String(key));
        }
        QByteArray bytes = readFile(boxFile(name));
        QList<qint64> offsets = frameOffsets(bytes);
        offsets.append(bytes.size());
        const qint64 at = offsets[damagedFrames.front()];
        for (const int frame : damagedFrames) {
            const qint64 start = offsets[frame];
            if (damage == QLatin1String("flip")) {
                bytes[start + 8] = char(bytes[start + 8] ^ 0x40);
            } else if (damage == QLatin1String("length")) {
                bytes[start] = char(bytes[start] + 9);
            } else if (damage == QLatin1String("zeros")) {
                // One stretch over both frames, as a lost disk block leaves it.
                if (frame == damagedFrames.front())
                    bytes.replace(start, offsets[damagedFrames.back() + 1] - start,
                                  QByteArray(offsets[damagedFrames.back() + 1] - start, '\0'));
            } else if (damage == QLatin1String("layout")) {
                // Text length one too long (length, kind, key length, "b", type: the field starts at byte 8),
                // with the checksum made to match.
                bytes[start + 8] = char(bytes[start + 8] + 1);
                const qint64 end = offsets[frame + 1] - 4;
                const quint32 crc = referenceCrc(bytes.mid(start, end - start));
                for (int i = 0; i < 4; ++i)
                    bytes[end + i] = char(crc >> (8 * i));
            } else {
                bytes.chop(3);
            }
        }
        writeFile(boxFile(name), bytes);

        StderrCapture errors;
        auto box = Box::open(m_dir.path(), name);
        QStringList keys;
        for (const auto &[key, value] : box->entries()) {
            keys << std::get<QString>(key);
            QCOMPARE(value, Value(QStringLiteral("value of ") + keys.last()));
        }
        QCOMPARE(keys, kept);
        QVERIFY(box->recovery());
        QCOMPARE(box->recovery()->boxName, name);
        QCOMPARE(box->recovery()->offset, at);
        // A stretch of damage counts once, however many frames it swallowed.
        const int unreadable = damage == QLatin1String("zeros") ? 1 : int(damagedFrames.size());
        QCOMPARE(box->recovery()->unreadable, unreadable);
        QCOMPARE(box->recovery()->laterKept, laterKept);
        const QString copy = box->recovery()->copyPath;
        QVERIFY2(copy.startsWith(boxFile(name) + QStringLiteral(".damaged-")), qPrintable(copy));
        QCOMPARE(readFile(copy), bytes);
        QCOMPARE(modeOf(copy), 0600);
        const QString line = errors.text();
        for (const QString &part :
             {QStringLiteral("Recovering corrupted box."), QStringLiteral("\"damaged\""), QStringLiteral("byte %1").arg(at),
              QStringLiteral("%1 entries could not be read, %2 later entries were kept").arg(unreadable).arg(laterKept),
              copy})
            QVERIFY2(line.contains(part), qPrintable(line));

        // Repaired once: the next start finds nothing to recover and keeps the same entries.
        box->put(QStringLiteral("e"), QStringLiteral("value of e"));
        box.reset();
        box = Box::open(m_dir.path(), name);
        QVERIFY(!box->recovery());
        QCOMPARE(box->size(), kept.size() + 1);
        QCOMPARE(QDir(m_dir.path()).entryList({name + QStringLiteral(".box.damaged-*")}).size(), 1);
    }

    void newFilesAreOwnerOnly()
    {
        auto box = Box::open(m_dir.path(), QStringLiteral("private"));
        box->put(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(modeOf(boxFile(QStringLiteral("private"))), 0600);
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("private.lock"))), 0600);
    }

    // A failed compaction leaves the box usable: later writes land at the file's real end and survive.
    void failedCompactionKeepsEveryWrite()
    {
        const QString name = QStringLiteral("nocompact");
        {
            auto box = Box::open(m_dir.path(), name);
            // A folder where the compaction file would be created makes every compaction fail.
            QVERIFY(QDir(m_dir.path()).mkdir(name + QLatin1String(Box::kCompactionExtension)));
            for (int i = 0; i < 70; ++i)
                box->put(QStringLiteral("k"), std::int64_t(i));
            box->put(QStringLiteral("last"), true);
            QCOMPARE(box->staleCount(), 69);
        }
        auto box = Box::open(m_dir.path(), name);
        QVERIFY(!box->recovery());
        QCOMPARE(*box->get(QStringLiteral("k")), Value(std::int64_t(69)));
        QCOMPARE(*box->get(QStringLiteral("last")), Value(true));
    }

    void leftoverCompactionFiles()
    {
        {
            auto box = Box::open(m_dir.path(), QStringLiteral("left"));
            box->put(QStringLiteral("k"), QStringLiteral("v"));
        }
        const QByteArray log = readFile(boxFile(QStringLiteral("left")));

        // Only the compaction file: it becomes the box file.
        QFile::rename(boxFile(QStringLiteral("left")), compactFile(QStringLiteral("left")));
        {
            auto box = Box::open(m_dir.path(), QStringLiteral("left"));
            QCOMPARE(*box->get(QStringLiteral("k")), Value(QStringLiteral("v")));
        }
        QVERIFY(!QFile::exists(compactFile(QStringLiteral("left"))));
        QCOMPARE(readFile(boxFile(QStringLiteral("left"))), log);

        // Both present: the box file wins and the temporary one is deleted.
        writeFile(compactFile(QStringLiteral("left")), QByteArray("partial"));
        auto box = Box::open(m_dir.path(), QStringLiteral("left"));
        QVERIFY(!QFile::exists(compactFile(QStringLiteral("left"))));
        QCOMPARE(*box->get(QStringLiteral("k")), Value(QStringLiteral("v")));
    }

    // Compaction interrupted at each of its steps, the files left as a crash leaves them: the next open keeps
    // every entry, repairs nothing, removes the temporary file and appends at the right place afterwards. A rename
    // that the directory sync had not yet made durable comes back after a power cut as either the "complete,
    // not renamed" or the "renamed" state.
    void interruptedCompactionLosesNothing_data()
    {
        QTest::addColumn<QString>("boxFile");     // "log", "compacted" or "none"
        QTest::addColumn<QString>("compactFile"); // "none", "empty", "cut in a frame", "cut between frames", "complete"
        QTest::newRow("temporary file created") << "log" << "empty";
        QTest::newRow("temporary file cut in a frame") << "log" << "cut in a frame";
        QTest::newRow("temporary file cut between frames") << "log" << "cut between frames";
        QTest::newRow("temporary file complete, not renamed") << "log" << "complete";
        QTest::newRow("renamed") << "compacted" << "none";
        QTest::newRow("old box file gone, not renamed") << "none" << "complete";
    }

    void interruptedCompactionLosesNothing()
    {
        QFETCH(QString, boxFile);
        QFETCH(QString, compactFile);
        // 40 live keys and 61 stale frames: the last write starts a compaction. With a folder in the way of the
        // temporary file the compaction fails and leaves the whole log; without it the box file is compacted.
        // Made once for every row.
        struct History {
            std::vector<std::pair<Key, Value>> entries;
            QByteArray log;
            QByteArray compacted;
        };
        static const History made = [] {
            auto write = [](const QString &dir, bool blocked) {
                auto box = Box::open(dir, QStringLiteral("history"));
                if (blocked)
                    QDir(dir).mkdir(QStringLiteral("history") + QLatin1String(Box::kCompactionExtension));
                for (int i = 0; i < 40; ++i)
                    box->put(QStringLiteral("key%1").arg(i), std::int64_t(i));
                for (int i = 0; i < 61; ++i)
                    box->put(QStringLiteral("key%1").arg(i % 5), QStringLiteral("again %1").arg(i));
                return std::pair(box->entries(), readFile(box->filePath()));
            };
            QTemporaryDir logDir;
            QTemporaryDir compactedDir;
            const auto [entries, log] = write(logDir.path(), true);
            const auto [sameEntries, compacted] = write(compactedDir.path(), false);
            return History{entries == sameEntries ? entries : decltype(entries){}, log, compacted};
        }();
        const auto &[entries, log, compacted] = made;
        QCOMPARE(entries.size(), size_t(40));
        const QList<qint64> frames = frameOffsets(compacted);
        QCOMPARE(frames.size(), 40);
        QCOMPARE(frameOffsets(log).size(), 40 + 61);

        const QString name = QStringLiteral("interrupted");
        const QMap<QString, QByteArray> contents{{"log", log},
                                                 {"compacted", compacted},
                                                 {"empty", QByteArray()},
                                                 {"cut in a frame", compacted.left(frames[20] + 7)},
                                                 {"cut between frames", compacted.left(frames[20])},
                                                 {"complete", compacted}};
        if (boxFile != QLatin1String("none"))
            writeFile(this->boxFile(name), contents[boxFile]);
        if (compactFile != QLatin1String("none"))
            writeFile(this->compactFile(name), contents[compactFile]);

        auto box = Box::open(m_dir.path(), name);
        QCOMPARE(box->entries(), entries);
        QVERIFY(!box->recovery());
        QVERIFY(!QFile::exists(this->compactFile(name)));
        box->put(QStringLiteral("after"), true);
        box.reset();
        box = Box::open(m_dir.path(), name);
        QVERIFY(!box->recovery());
        QCOMPARE(box->size(), 41);
        QCOMPARE(*box->get(QStringLiteral("after")), Value(true));
        QCOMPARE(*box->get(QStringLiteral("key3")), Value(QStringLiteral("again 58")));
    }

    // On a full disk a small write can still land in the free end of the file's last page while its compaction
    // finds no room: the compaction fails and the write stands, later writes succeed or fail cleanly, and once
    // there is room the next write compacts. Every reopen reads the last write that succeeded.
    void compactionOnAFullDisk()
    {
        TmpfsMount mount(256 * 1024);
        if (!mount.isMounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + mount.whyNot()));
        const QString name = QStringLiteral("full");
        const QString counter = QStringLiteral("counter");
        auto box = Box::open(mount.path(), name);
        for (int i = 0; i < 40; ++i)
            box->put(QStringLiteral("key%1").arg(i), QString(100, QLatin1Char('v')));
        for (int i = 0; i < 55; ++i)
            box->put(counter, std::int64_t(i));
        // A text frame under "pad" is 18 bytes and its text: the file then ends one byte into a fresh page.
        const qint64 padFrame = (4096 - box->writePosition() % 4096 + 1 - 18 + 4096) % 4096 + 18;
        box->put(QStringLiteral("pad"), QString(padFrame - 18, QLatin1Char('p')));
        QCOMPARE(box->writePosition() % 4096, 1);
        QCOMPARE(box->staleCount(), 54);

        mount.fill();
        // Each of these writes tries the compaction again and warns that it failed.
        QLoggingCategory::setFilterRules(QStringLiteral("torvik.storage.box.warning=false"));
        std::int64_t lastStored = 54;
        int failed = 0;
        for (std::int64_t i = 55; i < 1000 && failed < 3; ++i) {
            try {
                box->put(counter, i);
                lastStored = i;
            } catch (const BoxError &error) {
                QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("No space left")), error.what());
                QCOMPARE(*box->get(counter), Value(lastStored));
                ++failed;
            }
        }
        QLoggingCategory::setFilterRules(QString());
        QVERIFY2(lastStored > 70, qPrintable(QString::number(lastStored))); // writes past the compaction point
        QVERIFY(box->staleCount() > 60);                                      // that could not compact
        QVERIFY(!QFile::exists(mount.path() + QLatin1Char('/') + name + QLatin1String(Box::kCompactionExtension)));
        box.reset();
        box = Box::open(mount.path(), name);
        QVERIFY(!box->recovery());
        QCOMPARE(*box->get(counter), Value(lastStored));

        mount.freeRoom();
        box->put(counter, std::int64_t(1000));
        QCOMPARE(box->staleCount(), 0);
        box.reset();
        box = Box::open(mount.path(), name);
        QVERIFY(!box->recovery());
        QCOMPARE(box->size(), 42);
        QCOMPARE(*box->get(counter), Value(std::int64_t(1000)));
    }

    void compactionAtStale61()
    {
        std::vector<std::pair<Key, Value>> expected;
        {
            auto box = Box::open(m_dir.path(), QStringLiteral("compact"));
            for (int i = 0; i < 400; ++i)
                box->put(QStringLiteral("key%1").arg(i), std::int64_t(i));
            for (int i = 0; i < 60; ++i)
                box->put(QStringLiteral("key%1").arg(i % 7), QStringLiteral("again %1").arg(i));
            QCOMPARE(box->staleCount(), 60);
            box->remove(QStringLiteral("key399")); // stale 61, 399 live: 61 / 399 > 0.15
            QCOMPARE(box->staleCount(), 0);
            QCOMPARE(frameOffsets(readFile(boxFile(QStringLiteral("compact")))).size(), 399);
            QCOMPARE(modeOf(boxFile(QStringLiteral("compact"))), 0600);
            expected = box->entries();
            box->put(QStringLiteral("after"), true); // appends after the compacted log
            expected = box->entries();
        }
        auto box = Box::open(m_dir.path(), QStringLiteral("compact"));
        QCOMPARE(box->entries(), expected);
        QCOMPARE(box->staleCount(), 0);
        QVERIFY(!QFile::exists(compactFile(QStringLiteral("compact"))));
    }

    void staleBelowRatioDoesNotCompact()
    {
        auto box = Box::open(m_dir.path(), QStringLiteral("ratio"));
        for (int i = 0; i < 500; ++i)
            box->put(QStringLiteral("key%1").arg(i), true);
        for (int i = 0; i < 70; ++i)
            box->put(QStringLiteral("key%1").arg(i), false); // 70 / 500 = 0.14
        QCOMPARE(box->staleCount(), 70);
    }

    void secondOpenOfLockedBoxFails()
    {
        auto first = Box::open(m_dir.path(), QStringLiteral("locked"));
        first->put(QStringLiteral("k"), QStringLiteral("v"));
        const QByteArray before = readFile(boxFile(QStringLiteral("locked")));
        try {
            auto second = Box::open(m_dir.path(), QStringLiteral("locked"));
            QFAIL("a second writer was opened");
        } catch (const BoxError &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("another running instance")));
        }
        QCOMPARE(readFile(boxFile(QStringLiteral("locked"))), before);
        first->close();
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("locked.lock"))));
        QCOMPARE(Box::open(m_dir.path(), QStringLiteral("locked"))->size(), 1);
    }

    void failedAppendIsRolledBack()
    {
        auto box = Box::open(m_dir.path(), QStringLiteral("full"));
        box->put(QStringLiteral("k"), QStringLiteral("old"));
        const QByteArray before = readFile(boxFile(QStringLiteral("full")));
        {
            FileSizeLimit limit(rlim_t(before.size() + 5));
            QVERIFY_THROWS_EXCEPTION(BoxError, box->put(QStringLiteral("k"), QStringLiteral("a longer new value")));
        }
        QCOMPARE(*box->get(QStringLiteral("k")), Value(QStringLiteral("old")));
        QCOMPARE(box->staleCount(), 0);
        QCOMPARE(readFile(boxFile(QStringLiteral("full"))), before);
        box->put(QStringLiteral("k"), QStringLiteral("new"));
        box.reset();
        QCOMPARE(*Box::open(m_dir.path(), QStringLiteral("full"))->get(QStringLiteral("k")), Value(QStringLiteral("new")));
    }

    void foreignFrameKinds_data()
    {
        QTest::addColumn<QByteArray>("body"); // the frame between its length field and its checksum
        QTest::addColumn<QString>("error");   // empty: opens, with the value unsupported
        const QByteArray key = QByteArray("\x01\x01k", 3);
        QTest::newRow("byte list (5)") << key + QByteArray("\x05\x00\x00\x00\x00", 5) << QString();
        QTest::newRow("map (11)") << key + QByteArray("\x0b\x01\x02", 3) << QString();
        QTest::newRow("linked list (12)") << key + QByteArray("\x0c", 1) << QString();
        QTest::newRow("unknown type 13") << key + QByteArray("\x0d", 1)
                                         << QStringLiteral("Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
        QTest::newRow("unknown key kind") << QByteArray("\x02\x01k\x03\x01", 5)
                                          << QStringLiteral("Unsupported key type. Frame might be corrupted.");
    }

    void foreignFrameKinds()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QByteArray frame(4, '\0');
        frame += body;
        const quint32 length = quint32(frame.size() + 4);
        for (int i = 0; i < 4; ++i)
            frame[i] = char(length >> (8 * i));
        const quint32 crc = referenceCrc(frame);
        for (int i = 0; i < 4; ++i)
            frame.append(char(crc >> (8 * i)));
        writeFile(boxFile(QStringLiteral("foreign")), frame);

        try {
            auto box = Box::open(m_dir.path(), QStringLiteral("foreign"));
            QVERIFY2(error.isEmpty(), "opening should have failed");
            QVERIFY(std::holds_alternative<Unsupported>(*box->get(QStringLiteral("k"))));
        } catch (const BoxError &e) {
            // The reason, then which box and where.
            QCOMPARE(QString::fromUtf8(e.what()),
                     error + QStringLiteral(" Box \"foreign\" (%1), frame at byte 0.").arg(boxFile(QStringLiteral("foreign"))));
        }
    }
};

QTEST_GUILESS_MAIN(BoxStoreTest)
#include "test_box_store.moc"
