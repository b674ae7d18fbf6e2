// The tree view's row model: minimal change reports across snapshots, expansion, filter and selection.
#include "providers/topic_filter_notifier.h"
#include "support/tree_fixture.h"
#include "widgets/topic_tree_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

const QList<int> kShownRoles{TopicTreeModel::PathRole,         TopicTreeModel::DepthRole,
                             TopicTreeModel::HasChildrenRole,  TopicTreeModel::ExpandedRole,
                             TopicTreeModel::SelectedRole,     TopicTreeModel::HasOwnRecordRole,
                             TopicTreeModel::TopicCountRole,   TopicTreeModel::MessageCountRole,
                             TopicTreeModel::LatestTimeRole};

QVariantList rowValues(const QAbstractItemModel &model, int row)
{
    QVariantList values;
    for (int role : kShownRoles)
        values << model.data(model.index(row, 0), role);
    return values;
}

QList<QVariantList> allRows(const QAbstractItemModel &model)
{
    QList<QVariantList> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << rowValues(model, i);
    return rows;
}

QStringList paths(const QAbstractItemModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i, 0), TopicTreeModel::PathRole).toString();
    return out;
}

// A copy of the rows kept only from the model's change signals: it equals the model's rows exactly when
// the model reported every change.
class ShadowRows : public QObject
{
public:
    explicit ShadowRows(QAbstractItemModel &model)
        : m_model(model)
    {
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int i = first; i <= last; ++i)
                rows.insert(i, rowValues(m_model, i));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            rows.remove(first, last - first + 1);
        });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    for (int i = topLeft.row(); i <= bottomRight.row(); ++i)
                        rows[i] = rowValues(m_model, i);
                });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { rows = allRows(m_model); });
        connect(&model, &QAbstractItemModel::rowsMoved, this, [] { QFAIL("rows are never moved"); });
    }

    QList<QVariantList> rows;

private:
    QAbstractItemModel &m_model;
};

struct ModelFixture : TreeFixture {
    ModelFixture()
    {
        model.setMessages(&store);
        model.setTopicFilter(&filter);
    }

    TopicFilterNotifier filter;
    TopicTreeModel model;
};

} // namespace

class TreeRowModelTest : public QObject
{
    Q_OBJECT

private slots:
    // A random sequence of flushes, removals, expansions, collapses, taps, filters and deletions, checked
    // by the model tester and by a copy of the rows kept from the change signals alone.
    void randomSequenceReportsEveryChange()
    {
        ModelFixture f;
        QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ShadowRows shadow(f.model);
        QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
        QRandomGenerator random(7);
        const QStringList segments{"a", "b", "", "c"};
        auto randomTopic = [&] {
            QStringList parts;
            const int depth = 1 + int(random.bounded(3));
            for (int i = 0; i < depth; ++i)
                parts << segments[int(random.bounded(segments.size()))];
            return parts.join(u'/');
        };
        auto randomRowPath = [&] {
            return f.model.rowCount() ? paths(f.model)[int(random.bounded(f.model.rowCount()))] : QString();
        };

        qint64 clock = 1000;
        int flushes = 0;
        for (int step = 0; step < 400; ++step) {
            const int op = int(random.bounded(100));
            if (op < 55) {
                QStringList topics;
                for (int i = 1 + int(random.bounded(4)); i > 0; --i)
                    topics << randomTopic();
                f.publish(topics, clock += 10);
                ++flushes;
            } else if (op < 62) {
                f.remove(randomTopic());
            } else if (op < 80) {
                f.model.setExpanded(randomRowPath(), true);
            } else if (op < 88) {
                f.model.setExpanded(randomRowPath(), false);
            } else if (op < 94) {
                f.model.tap(randomRowPath());
            } else if (op < 97) {
                f.filter.set(random.bounded(2) ? QStringLiteral(" B ") : QString());
            } else if (op < 99) {
                const QString path = randomRowPath();
                f.store.deleteSubtree(path, f.store.topicsUnder(path));
            } else {
                f.store.clear();
            }
            QCOMPARE(shadow.rows, allRows(f.model));
        }
        QVERIFY(flushes > 150);
        QVERIFY(f.model.rowCount() > 0);
        // Surviving rows reorder only when a full build sorts a top-level node that an update appended.
        QVERIFY(resets.count() < flushes / 10);
    }

    void flushThatOnlyAddsMessagesReportsDataChanged()
    {
        ModelFixture f;
        f.publish({"a/b", "a/c", "d"});
        f.model.setExpanded("a", true);
        QCOMPARE(paths(f.model), (QStringList{"a", "a/b", "a/c", "d"}));

        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        f.publish({"a/b"}, 5000);
        // The rows a (its counts) and a/b (its record too), not a/c or d.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][1].toModelIndex().row(), 0);
        QVERIFY(!changed[0][2].value<QList<int>>().contains(TopicTreeModel::PreviewRole));
        QVERIFY(changed[0][2].value<QList<int>>().contains(TopicTreeModel::MessageCountRole));
        QCOMPARE(changed[1][0].toModelIndex().row(), 1);
        QCOMPARE(changed[1][1].toModelIndex().row(), 1);
        QVERIFY(changed[1][2].value<QList<int>>().contains(TopicTreeModel::PreviewRole));
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::MessageCountRole), 3);
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::LatestTimeRole).toDateTime().toMSecsSinceEpoch(),
                 5000);
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
    }

    void newChildUnderExpandedNodeIsOneInsertion()
    {
        ModelFixture f;
        f.publish({"a/b", "d"});
        f.model.setExpanded("a", true);

        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        f.publish({"a/e"});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted[0][1].toInt(), 2);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(paths(f.model), (QStringList{"a", "a/b", "a/e", "d"}));
        QCOMPARE(removed.count() + reset.count(), 0);
    }

    void previewOfOwnRecordFollowsFormat()
    {
        ModelFixture f;
        f.publish({"a/b"}, 1000, "x\ny");
        f.model.setExpanded("a", true);
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::PreviewRole), QString());
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::QosRole), QVariant());
        QCOMPARE(f.model.data(f.model.index(1), TopicTreeModel::PreviewRole), QStringLiteral("x ⏎ y"));

        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        f.model.setPreviewFormat(2); // binary
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.model.data(f.model.index(1), TopicTreeModel::PreviewRole).toString().endsWith(u" ⏎ "));

        // A preview cut short says so.
        f.publish({"a/b"}, 2000, QByteArray(1000, 'x'));
        f.model.setPreviewFormat(0);
        const QString preview = f.model.data(f.model.index(1), TopicTreeModel::PreviewRole).toString();
        QVERIFY(preview.endsWith(u'\u2026'));
        QVERIFY(preview.startsWith(u"xxx"));
    }

    void tapSelectsAndToggles()
    {
        ModelFixture f;
        f.publish({"a/b", "d"});
        f.model.tap("a");
        QCOMPARE(paths(f.model), (QStringList{"a", "a/b", "d"}));
        QCOMPARE(f.model.data(f.model.index(1), TopicTreeModel::UnrollRole), true);
        f.model.tap("a/b");
        QCOMPARE(f.model.selectedPath(), QStringLiteral("a/b"));
        QCOMPARE(f.model.data(f.model.index(1), TopicTreeModel::SelectedRole), true);
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::SelectedRole), false);
        QVERIFY(f.model.isExpanded("a"));
        f.model.tap("a");
        QCOMPARE(paths(f.model), (QStringList{"a", "d"}));
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::SelectedRole), true);
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::ExpandedRole), false);
    }
};

QTEST_GUILESS_MAIN(TreeRowModelTest)
#include "test_tree_row_model.moc"
