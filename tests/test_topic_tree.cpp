// The topic tree: full build shapes and order, aggregates, the cache's choice between reuse, incremental
// update and rebuild, the filter rule, and incremental updates agreeing with full builds.
#include "providers/topic_filter_notifier.h"
#include "support/tree_fixture.h"
#include "widgets/topic_tree_cache.h"

#include <QRandomGenerator>
#include <QTest>

using detail::TopicNode;

namespace {

void collectPaths(const TopicNode &node, QSet<QString> &out)
{
    for (const auto &child : node.children) {
        out.insert(child->path().toString());
        collectPaths(*child, out);
    }
}

// Every node below the root, fully expanded, as "depth|name|path".
QStringList shape(TopicNode &root)
{
    QSet<QString> all;
    collectPaths(root, all);
    std::vector<detail::FlatNode> rows;
    detail::flatten(
        root, 0, [&all](const TopicNode &node) { return all.contains(node.path().toString()); }, rows);
    QStringList out;
    for (const auto &row : rows)
        out << QStringLiteral("%1|%2|%3").arg(row.depth).arg(row.node->name(), row.node->path());
    return out;
}

QStringList childNames(const TopicNode &node)
{
    QStringList names;
    for (const auto &child : node.children)
        names << child->name().toString();
    return names;
}

TopicNode &fullBuild(const MessagesNotifier &store, const QString &filter, TopicTreeCache &cache)
{
    cache.treeFor(*store.value(), filter);
    return *cache.root();
}

} // namespace

class TopicTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void shapes_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("leading slash") << QStringList{"/a"} << QStringList{"0||", "1|a|/a"};
        QTest::newRow("doubled slash") << QStringList{"a//b"} << QStringList{"0|a|a", "1||a/", "2|b|a//b"};
        QTest::newRow("trailing slash") << QStringList{"a/"} << QStringList{"0|a|a", "1||a/"};
        // Siblings follow the sorted topics: "-" sorts below "/", so a-1 comes before a.
        QTest::newRow("sibling order") << QStringList{"a/x", "b", "a-1"}
                                       << QStringList{"0|a-1|a-1", "0|a|a", "1|x|a/x", "0|b|b"};
    }

    void shapes()
    {
        QFETCH(QStringList, topics);
        QFETCH(QStringList, rows);
        TreeFixture f;
        f.publish(topics);
        TopicTreeCache cache;
        QCOMPARE(shape(fullBuild(f.store, {}, cache)), rows);
    }

    // Every level of a deep topic is a view into the one topic text: its memory does not grow with the
    // square of the depth.
    void deepTopicKeepsItsTextOnce()
    {
        QStringList segments;
        for (int i = 0; i < 200; ++i)
            segments << QString(150, QChar(u'a' + i % 26));
        const QString topic = segments.join(u'/');
        TreeFixture f;
        f.publish({topic});
        TopicTreeCache cache;
        const TopicNode *node = &fullBuild(f.store, {}, cache);
        int depth = 0;
        while (!node->children.empty()) {
            node = node->children.front().get();
            ++depth;
            QCOMPARE(node->path().constData(), f.store.value()->byTopic->begin()->topic.constData());
            QCOMPARE(node->name(), segments[depth - 1]);
        }
        QCOMPARE(depth, 200);
        QCOMPARE(node->path(), topic);
    }

    void prefixTopicAggregates()
    {
        TreeFixture f;
        f.publish({"a", "a"}, 1000);
        f.publish({"a/b"}, 3000);
        f.publish({"c"}, 2000);
        TopicTreeCache cache;
        TopicNode &root = fullBuild(f.store, {}, cache);
        const TopicNode *a = root.child(u"a");
        QVERIFY(a && a->latest);
        QCOMPARE(a->ownCount, 2);
        QCOMPARE(a->children.size(), std::size_t(1));
        QCOMPARE(a->topicCount, 2);
        QCOMPARE(a->messageCount, 3);
        QCOMPARE(a->latestTime, 3000);
        QCOMPARE(root.topicCount, 3);
        QCOMPARE(root.messageCount, 4);
        QCOMPARE(root.latestTime, 3000);
    }

    // Which of reuse, incremental update and rebuild the cache picks, and what the tree looks like after.
    void cacheDecisions()
    {
        TreeFixture f;
        TopicTreeCache cache;
        f.publish({"m/1"});
        QCOMPARE(cache.treeFor(*f.store.value(), {}).change, TopicTreeCache::Change::rebuilt);

        // The same snapshot again: the cached tree, untouched.
        TopicNode *root = cache.root();
        QCOMPARE(cache.treeFor(*f.store.value(), {}).change, TopicTreeCache::Change::none);
        QCOMPARE(cache.root(), root);
        QCOMPARE(root->messageCount, 1);

        // The next revision only adds messages: updated in place; a new top-level topic goes last.
        f.publish({"b", "m/1"}, 2000);
        auto update = cache.treeFor(*f.store.value(), {});
        QCOMPARE(update.change, TopicTreeCache::Change::updated);
        QCOMPARE(cache.root(), root);
        QCOMPARE(childNames(*root), (QStringList{"m", "b"}));
        QCOMPARE(root->messageCount, 3);
        QCOMPARE(update.delta.created.size(), std::size_t(1));
        QCOMPARE(update.delta.created.front()->path(), QStringLiteral("b"));
        QCOMPARE(update.delta.touched.size(), std::size_t(4)); // b, m, m/1 and the root, each once
        QCOMPARE(cache.treeFor(*f.store.value(), {}).change, TopicTreeCache::Change::none);
        QCOMPARE(root->messageCount, 3);

        // A skipped revision: full build, which sorts.
        f.publish({"c"});
        f.publish({"d"});
        QCOMPARE(cache.treeFor(*f.store.value(), {}).change, TopicTreeCache::Change::rebuilt);
        QCOMPARE(childNames(*cache.root()), (QStringList{"b", "c", "d", "m"}));

        // A removal is structural.
        f.remove("c");
        QCOMPARE(cache.treeFor(*f.store.value(), {}).change, TopicTreeCache::Change::rebuilt);
        QCOMPARE(childNames(*cache.root()), (QStringList{"b", "d", "m"}));

        // A new filter rebuilds; a flush under the same filter updates, leaving out what does not match and
        // putting a new matching topic in its sorted place; clearing the filter rebuilds.
        QCOMPARE(cache.treeFor(*f.store.value(), "m").change, TopicTreeCache::Change::rebuilt);
        QCOMPARE(childNames(*cache.root()), QStringList{"m"});
        f.publish({"m/2", "x", "am"});
        QCOMPARE(cache.treeFor(*f.store.value(), "m").change, TopicTreeCache::Change::updated);
        QCOMPARE(childNames(*cache.root()), (QStringList{"am", "m"}));
        f.publish({"m/3"});
        QCOMPARE(cache.treeFor(*f.store.value(), {}).change, TopicTreeCache::Change::rebuilt);
        QCOMPARE(childNames(*cache.root()), (QStringList{"am", "b", "d", "m", "x"}));
    }

    void filterRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("matches");
        QTest::newRow("upper-case segment") << " Temp " << "Sensors/TEMP/1" << true;
        QTest::newRow("inside a word") << " Temp " << "attempt" << true;
        QTest::newRow("not a subsequence") << " Temp " << "tmp" << false;
        QTest::newRow("empty matches all") << "  " << "x/y" << true;
        QTest::newRow("no wildcards") << "a/+" << "a/b" << false;
    }

    void filterRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, topic);
        QFETCH(bool, matches);
        QCOMPARE(TopicFilterNotifier::matches(topic, TopicFilterNotifier::normalized(typed)), matches);
    }

    void keptPathsSurviveFilter()
    {
        TreeFixture f;
        f.publish({"x/y/z", "w"});
        f.store.deleteSubtree("x/y", f.store.topicsUnder("x/y"));
        TopicTreeCache cache;
        TopicNode &root = fullBuild(f.store, "nothing-matches", cache);
        QCOMPARE(shape(root), QStringList{"0|x|x"});
        QCOMPARE(root.topicCount, 0);
    }

    // After any sequence of flushes, the incrementally updated tree holds the same nodes, counts and
    // newest times as a full build of the same snapshot.
    // Without a filter new topics are appended until the next full build; with one they take their sorted
    // place at once, so the tree equals a full build's, order included.
    void incrementalEqualsFullBuild_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("no filter") << QString();
        QTest::newRow("filter a") << QStringLiteral("a");
        QTest::newRow("filter /t") << QStringLiteral("/t");
        QTest::newRow("filter temp") << QStringLiteral("temp");
    }

    void incrementalEqualsFullBuild()
    {
        QFETCH(QString, filter);
        QRandomGenerator random(20240607);
        // "a-b" sorts before "a/..." although its name sorts after "a"; "Temp" matches "temp".
        const QStringList segments{"a", "b", "", "temp", "x", "a-b", "Temp"};
        auto randomTopic = [&] {
            QStringList parts;
            const int depth = 1 + int(random.bounded(4));
            for (int i = 0; i < depth; ++i)
                parts << segments[int(random.bounded(segments.size()))];
            return parts.join(u'/');
        };

        TreeFixture f;
        TopicTreeCache incremental;
        int updates = 0;
        qint64 clock = 1000; // arrival times only move forward
        for (int step = 0; step < 300; ++step) {
            if (random.bounded(12) == 0) {
                f.remove(randomTopic());
            } else {
                QStringList topics;
                const int n = 1 + int(random.bounded(30));
                for (int i = 0; i < n; ++i)
                    topics << randomTopic();
                f.publish(topics, clock += random.bounded(1, 50));
            }
            if (random.bounded(40) == 0) {
                const QString kept = randomTopic();
                f.store.deleteSubtree(kept, f.store.topicsUnder(kept));
            }
            if (incremental.treeFor(*f.store.value(), filter).change == TopicTreeCache::Change::updated)
                ++updates;

            TopicTreeCache fresh;
            TopicNode &expected = fullBuild(f.store, filter, fresh);
            if (!filter.isEmpty())
                QCOMPARE(shape(*incremental.root()), shape(expected));
            QSet<QString> paths;
            collectPaths(expected, paths);
            QSet<QString> incrementalPaths;
            collectPaths(*incremental.root(), incrementalPaths);
            QCOMPARE(incrementalPaths, paths);
            auto same = [](const TopicNode *got, const TopicNode *want) {
                return got && got->ownCount == want->ownCount && got->topicCount == want->topicCount
                    && got->messageCount == want->messageCount && got->latestTime == want->latestTime;
            };
            QVERIFY(same(incremental.root(), &expected));
            for (const QString &path : std::as_const(paths))
                QVERIFY2(same(detail::findNode(*incremental.root(), path), detail::findNode(expected, path)),
                         qPrintable(path));
        }
        QVERIFY(updates > 200); // the sequence mostly exercised the incremental path
    }
};

QTEST_GUILESS_MAIN(TopicTreeTest)
#include "test_topic_tree.moc"
