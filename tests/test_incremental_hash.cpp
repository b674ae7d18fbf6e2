// The growing hash map against a plain map, through several growths with removals and replacements in the middle
// of moving entries between its tables.
#include "utils/incremental_hash.h"

#include <QRandomGenerator>
#include <QTest>
#include <map>

class IncrementalHashTest : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithAPlainMapThroughGrowth_data()
    {
        QTest::addColumn<int>("operations");
        QTest::addColumn<int>("keySpace");
        QTest::addColumn<int>("removePercent");
        QTest::newRow("inserts only, past several growths") << 100000 << 1000000 << 0;
        QTest::newRow("inserts, replacements and removals") << 150000 << 60000 << 20;
        QTest::newRow("mostly removals once grown") << 150000 << 30000 << 45;
    }

    void agreesWithAPlainMapThroughGrowth()
    {
        QFETCH(int, operations);
        QFETCH(int, keySpace);
        QFETCH(int, removePercent);
        QRandomGenerator random(7);
        IncrementalHash<QString, int> map;
        std::map<QString, int> expected;
        for (int i = 0; i < operations; ++i) {
            const QString key = QStringLiteral("site/") + QString::number(random.bounded(keySpace));
            if (int(random.bounded(100)) < removePercent) {
                QCOMPARE(map.remove(key), expected.erase(key) == 1);
            } else {
                map.insert(key, i);
                expected[key] = i;
            }
            QCOMPARE(map.size(), qsizetype(expected.size()));
            // A key that is held and one that may not be: both answer as the plain map does.
            const QString probe = QStringLiteral("site/") + QString::number(random.bounded(keySpace));
            const auto want = expected.find(probe);
            QCOMPARE(map.contains(probe), want != expected.end());
            if (want != expected.end())
                QCOMPARE(map.value(probe, -1), want->second);
            QCOMPARE(map.value(key, -1), expected.count(key) ? expected[key] : -1);
        }
        for (const auto &[key, value] : expected)
            QCOMPARE(map.value(key, -1), value);
        map.clear();
        QVERIFY(map.isEmpty());
        QVERIFY(!map.contains(expected.begin()->first));
    }

    // A value found stays the one written through the pointer, wherever the entry is while the map grows.
    void writesThroughFoundValuesSurviveMoving()
    {
        IncrementalHash<QString, int> map;
        for (int i = 0; i < 20000; ++i) {
            map.insert(QString::number(i), 0);
            *map.find(QString::number(i / 2)) += 1;
        }
        for (int i = 0; i < 20000; ++i)
            QCOMPARE(map.value(QString::number(i)), i < 10000 ? 2 : 0);
    }
};

QTEST_APPLESS_MAIN(IncrementalHashTest)
#include "test_incremental_hash.moc"
