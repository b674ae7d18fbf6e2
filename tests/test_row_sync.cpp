// The keyed row sync: a list model following lists of keyed values reports every change in signals that keep each
// surviving row's identity, checked by the model tester and by a copy of the rows kept from the signals alone.
#include "widgets/row_sync.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QMap>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// One entry of a list to show: a one-letter key and a value, written "a" (value 0) or "a1".
struct Entry {
    QString key;
    int value = 0;
};

QList<Entry> entries(const QString &text)
{
    QList<Entry> out;
    for (const QChar c : text) {
        if (c.isDigit())
            out.back().value = c.digitValue();
        else
            out.append(Entry{QString(c)});
    }
    return out;
}

// A list model of keyed values; each row remembers the serial it was made with, so that a test sees which rows kept
// their identity.
class KeyedList : public QAbstractListModel
{
    friend class ::RowSync;

public:
    struct Row {
        QString key;
        int value;
        int serial;
    };

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
            || role != Qt::DisplayRole)
            return {};
        const Row &row = rows[std::size_t(index.row())];
        return row.key + QString::number(row.value);
    }

    RowSync show(const QList<Entry> &next)
    {
        const auto keyOf = [](const auto &row) { return row.key; };
        const RowSync sync(RowSync::keysOf(rows, keyOf), RowSync::keysOf(next, keyOf));
        sync.apply(*this, rows, [&](qsizetype i) { return Row{next[i].key, next[i].value, ++m_serials}; });
        sync.reportChanged(*this, [&](qsizetype row, qsizetype) -> const QList<int> * {
            Row &shown = rows[std::size_t(row)];
            if (shown.value == next[row].value)
                return nullptr;
            shown.value = next[row].value;
            return &kDisplayRole;
        });
        return sync;
    }

    std::vector<Row> rows;

private:
    inline static const QList<int> kDisplayRole{Qt::DisplayRole};
    int m_serials = 0;
};

// The rows as the signals told them.
class ShadowRows : public QObject
{
public:
    explicit ShadowRows(QAbstractItemModel &model)
    {
        const auto text = [&model](int row) { return model.index(row, 0).data().toString(); };
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this, text](const QModelIndex &, int first, int last) {
                    for (int i = first; i <= last; ++i)
                        rows.insert(i, text(i));
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { rows.remove(first, last - first + 1); });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                    const QStringList block = rows.mid(first, last - first + 1);
                    rows.remove(first, last - first + 1);
                    const int at = destination > last ? destination - int(block.size()) : destination;
                    for (int i = 0; i < block.size(); ++i)
                        rows.insert(at + i, block[i]);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this, text](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    for (int i = topLeft.row(); i <= bottomRight.row(); ++i)
                        rows[i] = text(i);
                });
    }

    QStringList rows;
};

QStringList texts(const QList<Entry> &list)
{
    QStringList out;
    for (const Entry &entry : list)
        out << entry.key + QString::number(entry.value);
    return out;
}

// A list drawn from `previous`: some entries dropped, some new ones put in, a block moved, a value changed; now and
// then one drawn afresh. Keys come from few letters, so lists often hold a key more than once.
QString randomList(QRandomGenerator &random, const QString &previous)
{
    const QString letters = QStringLiteral("abcdefgh");
    QList<Entry> list = entries(previous);
    if (random.bounded(5) == 0)
        list.clear();
    for (int i = int(random.bounded(4)); i > 0 && !list.isEmpty(); --i)
        list.removeAt(int(random.bounded(list.size())));
    for (int i = int(random.bounded(list.isEmpty() ? 12 : 4)); i > 0; --i)
        list.insert(int(random.bounded(list.size() + 1)), Entry{QString(letters[int(random.bounded(8))])});
    if (list.size() > 1 && random.bounded(2)) {
        const int from = int(random.bounded(list.size()));
        const int size = 1 + int(random.bounded(list.size() - from));
        const QList<Entry> block = list.mid(from, size);
        list.remove(from, size);
        const int to = int(random.bounded(list.size() + 1));
        for (int i = 0; i < size; ++i)
            list.insert(to + i, block[i]);
    }
    if (!list.isEmpty() && random.bounded(2))
        list[int(random.bounded(list.size()))].value = int(random.bounded(10));
    QString text;
    for (const Entry &entry : list)
        text += entry.key + (entry.value ? QString::number(entry.value) : QString());
    return text;
}

} // namespace

class RowSyncTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row shows a sequence of lists: written out, or drawn from a seed. For the written ones, the signals of the
    // last step are counted too (-1: not counted).
    void followsEveryList_data()
    {
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QList<int>>("removedInsertedMovedChanged");

        QTest::newRow("fill") << QStringList{"", "abc"} << QList<int>{0, 1, 0, 0};
        QTest::newRow("empty") << QStringList{"abc", ""} << QList<int>{1, 0, 0, 0};
        QTest::newRow("same") << QStringList{"abc", "abc"} << QList<int>{0, 0, 0, 0};
        QTest::newRow("value changes merge") << QStringList{"abcd", "a1b1cd1"} << QList<int>{0, 0, 0, 2};
        QTest::newRow("blocks in and out") << QStringList{"abcdefg", "axcyzfg"} << QList<int>{2, 2, 0, 0};
        QTest::newRow("renamed sorts down") << QStringList{"abc", "bca"} << QList<int>{0, 0, 1, 0};
        QTest::newRow("block moves as one") << QStringList{"abcdef", "defabc"} << QList<int>{0, 0, 1, 0};
        QTest::newRow("reversed") << QStringList{"abcd", "dcba"} << QList<int>{0, 0, 3, 0};
        QTest::newRow("arrivals on top, oldest out") << QStringList{"defgh", "abcdef"} << QList<int>{1, 1, 0, 0};
        QTest::newRow("repeated keys pair in order") << QStringList{"aba1", "a1ab"} << QList<int>{0, 0, 1, 1};
        QTest::newRow("whole list replaced") << QStringList{"abc", "def"} << QList<int>{1, 1, 0, 0};
        for (quint32 seed = 1; seed <= 8; ++seed) {
            QRandomGenerator random(seed);
            QStringList lists{QString()};
            for (int step = 0; step < 300; ++step)
                lists << randomList(random, lists.back());
            QTest::addRow("seed %u", seed) << lists << QList<int>{-1, -1, -1, -1};
        }
    }

    void followsEveryList()
    {
        QFETCH(QStringList, lists);
        QFETCH(QList<int>, removedInsertedMovedChanged);

        KeyedList model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ShadowRows shadow(model);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        for (const QString &list : lists) {
            const std::vector<KeyedList::Row> before = model.rows;
            for (QSignalSpy *spy : {&removed, &inserted, &moved, &changed})
                spy->clear();
            const QList<Entry> next = entries(list);
            const RowSync sync = model.show(next);

            QCOMPARE(shadow.rows, texts(next));
            int kept = 0;
            for (int i = 0; i < next.size(); ++i) {
                const KeyedList::Row &row = model.rows[std::size_t(i)];
                QCOMPARE(row.key, next[i].key);
                // A surviving row is the row it was; a new row is new.
                if (const qsizetype previous = sync.previous(i); previous >= 0) {
                    QCOMPARE(row.serial, before[std::size_t(previous)].serial);
                    QCOMPARE(before[std::size_t(previous)].key, next[i].key);
                    ++kept;
                } else {
                    QVERIFY(std::none_of(before.begin(), before.end(),
                                         [&](const KeyedList::Row &old) { return old.serial == row.serial; }));
                }
            }
            // Every key shared by both lists survives as often as both hold it.
            QMap<QString, int> shared;
            for (const KeyedList::Row &row : before)
                ++shared[row.key];
            int survivors = 0;
            for (const Entry &entry : next) {
                if (shared.value(entry.key) > 0) {
                    --shared[entry.key];
                    ++survivors;
                }
            }
            QCOMPARE(kept, survivors);
            QString oldKeys;
            for (const KeyedList::Row &row : before)
                oldKeys += row.key;
            QString newKeys;
            for (const Entry &entry : next)
                newKeys += entry.key;
            QCOMPARE(sync.unchanged(), oldKeys == newKeys);
        }
        QCOMPARE(reset.count(), 0);
        if (removedInsertedMovedChanged.first() >= 0) {
            const QList<int> counts{int(removed.count()), int(inserted.count()), int(moved.count()),
                                    int(changed.count())};
            QCOMPARE(counts, removedInsertedMovedChanged);
        }
    }
};

QTEST_GUILESS_MAIN(RowSyncTest)
#include "test_row_sync.moc"
