// The tree view's row model: minimal change reports across snapshots, expansion, filter and selection.
#include "providers/topic_filter_notifier.h"
#include "support/tree_fixture.h"
#include "widgets/topic_tree_model.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Imports the statically linked QML plugin named here, as Qt requires before an engine can load
// such a module.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// The roles compared row by row. PreviewRole, QosRole and UnrollRole are left out, so the shadow
// checks do not cover them.
const QList<int> kShownRoles{TopicTreeModel::PathRole,         TopicTreeModel::DepthRole,
                             TopicTreeModel::HasChildrenRole,  TopicTreeModel::ExpandedRole,
                             TopicTreeModel::SelectedRole,     TopicTreeModel::HasOwnRecordRole,
                             TopicTreeModel::TopicCountRole,   TopicTreeModel::MessageCountRole,
                             TopicTreeModel::LatestTimeRole};

// One row's values in kShownRoles order, read through index(row, 0) under the root. The model is
// flat; depth is a role, not a parent.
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
    // Each handler reads the new values from the model right after its signal. This matches only
    // if the model has already changed when it emits.
    explicit ShadowRows(QAbstractItemModel &model)
        : m_model(model)
    {
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int i = first; i <= last; ++i)
                rows.insert(i, rowValues(m_model, i));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            // Removes last - first + 1 rows; for example, first 2 and last 4 removes three.
            rows.remove(first, last - first + 1);
        });
        // The changed-roles argument is ignored: every shown role of every row in the range is
        // re-read.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    for (int i = topLeft.row(); i <= bottomRight.row(); ++i)
                        rows[i] = rowValues(m_model, i);
                });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { rows = allRows(m_model); });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                    // The destination counts rows before the move. For example, rows 0–1 moved to
                    // destination 5 leave five rows, and at = 3 puts the block just before the old
                    // row 5.
                    const QList<QVariantList> block = rows.mid(first, last - first + 1);
                    rows.remove(first, last - first + 1);
                    const int at = destination > last ? destination - int(block.size()) : destination;
                    for (int i = 0; i < block.size(); ++i)
                        rows.insert(at + i, block[i]);
                });
    }

    QList<QVariantList> rows;

private:
    // Held by reference, so the model must outlive this object.
    QAbstractItemModel &m_model;
};

// The store and publish helpers come from TreeFixture. The constructor wires the model to the
// store and to its own filter, so every publish reaches the model.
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
    // by the model tester and by a copy of the rows kept from the change signals alone. Every insertion, removal and
    // move comes between rearranging and rearranged, when rowOf already finds each row.
    void randomSequenceReportsEveryChange()
    {
        ModelFixture f;
        QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ShadowRows shadow(f.model);
        bool rearranging = false;
        int outside = 0; // row signals outside a rearrangement, or rearrangements nested or unbalanced
        int misplaced = 0; // rows that rowOf did not find where they are when the rearrangement ended
        int rearrangements = 0;
        // A second rearranging before rearranged counts as nested.
        connect(&f.model, &TopicTreeModel::rearranging, this, [&] {
            outside += rearranging;
            rearranging = true;
        });
        connect(&f.model, &TopicTreeModel::rearranged, this, [&] {
            outside += !rearranging;
            rearranging = false;
            ++rearrangements;
            // When a rearrangement ends, rowOf must give each shown path the row it is in.
            const QStringList shown = paths(f.model);
            for (int i = 0; i < shown.size(); ++i)
                misplaced += f.model.rowOf(shown[i]) != i;
        });
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(&f.model, signal, this, [&] { outside += !rearranging; });
        connect(&f.model, &QAbstractItemModel::rowsMoved, this, [&] { outside += !rearranging; });
        // The sequence must never reset the model, but some full build must move rows.
        QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
        QSignalSpy moves(&f.model, &QAbstractItemModel::rowsMoved);
        // A fixed seed gives the same 2000 steps on every run.
        QRandomGenerator random(7);
        // The empty segment yields topics such as "a//b" or "/c", which have empty-named nodes.
        const QStringList segments{"a", "b", "", "c"};
        auto randomTopic = [&] {
            QStringList parts;
            const int depth = 1 + int(random.bounded(3));
            for (int i = 0; i < depth; ++i)
                parts << segments[int(random.bounded(segments.size()))];
            return parts.join(u'/');
        };
        // Returns an empty path when there are no rows, so expanding, tapping or deleting then
        // gets "".
        auto randomRowPath = [&] {
            return f.model.rowCount() ? paths(f.model)[int(random.bounded(f.model.rowCount()))] : QString();
        };

        qint64 clock = 1000;
        int flushes = 0;
        for (int step = 0; step < 2000; ++step) {
            // Weights out of 100: 55 publish, 7 remove, 18 expand, 8 collapse, 6 tap, 3 filter
            // change, 2 subtree delete, 1 clear.
            const int op = int(random.bounded(100));
            if (op < 55) {
                QStringList topics;
                for (int i = 1 + int(random.bounded(4)); i > 0; --i)
                    topics << randomTopic();
                // Every flush is 10 later than the last, so arrival times only move forward.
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
                // Switches between a padded upper-case search text and none.
                f.filter.set(random.bounded(2) ? QStringLiteral(" B ") : QString());
            } else if (op < 99) {
                const QString path = randomRowPath();
                f.store.deleteSubtree(path, f.store.topicsUnder(path));
            } else {
                f.store.clear();
            }
            // Checked after every step, so the first unreported change fails at the step that
            // caused it.
            QCOMPARE(shadow.rows, allRows(f.model));
        }
        QCOMPARE(outside, 0);
        QCOMPARE(misplaced, 0);
        // Guards that the random mix really exercised rearrangements, flushes and a non-empty end
        // state.
        QVERIFY(rearrangements > 100);
        QVERIFY(flushes > 750);
        QVERIFY(f.model.rowCount() > 0);
        // Surviving rows that a full build sorts anew move; nothing resets.
        QCOMPARE(resets.count(), 0);
        QVERIFY(moves.count() > 0);
    }

    void flushThatOnlyAddsMessagesReportsDataChanged()
    {
        ModelFixture f;
        // Expanding "a" shows its children directly below it, in sorted order.
        f.publish({"a/b", "a/c", "d"});
        f.model.setExpanded("a", true);
        QCOMPARE(paths(f.model), (QStringList{"a", "a/b", "a/c", "d"}));

        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        // Republishes an existing topic: no new node, so no rows may be inserted, removed or
        // reset.
        f.publish({"a/b"}, 5000);
        // The rows a (its counts) and a/b (its record too), not a/c or d.
        QCOMPARE(changed.count(), 2);
        // The first report covers row 0 alone. Row a has no record of its own, so its preview role
        // is not listed.
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][1].toModelIndex().row(), 0);
        QVERIFY(!changed[0][2].value<QList<int>>().contains(TopicTreeModel::PreviewRole));
        QVERIFY(changed[0][2].value<QList<int>>().contains(TopicTreeModel::MessageCountRole));
        QCOMPARE(changed[1][0].toModelIndex().row(), 1);
        QCOMPARE(changed[1][1].toModelIndex().row(), 1);
        QVERIFY(changed[1][2].value<QList<int>>().contains(TopicTreeModel::PreviewRole));
        // Three messages below a (a/b twice, a/c once), and the newest arrived at 5000.
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::MessageCountRole), 3);
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::LatestTimeRole).toDateTime().toMSecsSinceEpoch(), 5000);
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
    }

    // Updates append new topics; the next full build sorts them: a node moves with its visible descendants as one
    // block, the rest stays.
    void fullBuildMovesRowsIntoPlace()
    {
        ModelFixture f;
        // With "x" expanded, its children follow it.
        f.publish({"c", "x/1", "x/2"});
        f.model.setExpanded("x", true);
        // An update appends the new top-level topics b, a and d after the existing ones, unsorted.
        f.publish({"b/1", "a", "d"});
        f.model.setExpanded("b", true);
        QCOMPARE(paths(f.model), (QStringList{"c", "x", "x/1", "x/2", "b", "b/1", "a", "d"}));

        QSignalSpy moved(&f.model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        f.remove("d"); // a retained clear: the tree is built anew, sorted
        QCOMPARE(paths(f.model), (QStringList{"a", "b", "b/1", "c", "x", "x/1", "x/2"}));
        QCOMPARE(reset.count(), 0);
        // c, x and its rows stay; a and the block b, b/1 move in front of them.
        QCOMPARE(moved.count(), 2);
        // After d's row goes, a is row 6 and moves alone to the front. Then b and b/1 are rows 5–6
        // and move as one block. Arguments 1 and 2 are the first and last moved rows.
        QCOMPARE(moved[0][1].toInt(), 6); // a
        QCOMPARE(moved[0][2].toInt(), 6);
        QCOMPARE(moved[1][1].toInt(), 5); // b with b/1
        QCOMPARE(moved[1][2].toInt(), 6);
    }

    // A list scrolled down keeps its place and its delegates when a retained clear sorts the tree anew.
    void scrolledListKeepsPlaceAcrossFullBuild()
    {
        ModelFixture f;
        QStringList topics;
        // Zero padding makes the sorted order t000…t299 match the numbers.
        for (int i = 0; i < 300; ++i)
            topics << QStringLiteral("t%1").arg(i, 3, 10, QChar(u'0'));
        f.publish(topics);
        f.publish({"a1", "a2"}); // appended after t299 until the next full build

        QQmlEngine engine;
        QQmlComponent component(&engine);
        // A bare ListView whose delegate needs the path role, with 20-pixel rows, so row n's top
        // is at n × 20.
        component.setData(R"(
            import QtQuick
            ListView {
                width: 200; height: 400
                delegate: Item { required property string path; width: 200; height: 20 }
            })",
                          QUrl());
        QQuickWindow window;
        window.resize(200, 400);
        // Created without a parent and owned here. The window's content item is only its visual
        // parent.
        std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(list, qPrintable(component.errorString()));
        list->setParentItem(window.contentItem());
        list->setProperty("model", QVariant::fromValue(&f.model));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Forces a layout first, so delegate positions reflect the latest model signals.
        // itemAtIndex gives null for rows with no delegate.
        const auto itemAt = [&](int row) {
            QMetaObject::invokeMethod(list.get(), "forceLayout");
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(list.get(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
            return item;
        };
        // 100 × 20 = 2000 puts row 100 at the top of the view.
        list->setProperty("contentY", 100 * 20);
        QTRY_VERIFY(itemAt(100));
        QQuickItem *shown = itemAt(100);
        QCOMPARE(shown->property("path"), QStringLiteral("t100"));
        const qreal contentY = list->property("contentY").toReal();
        const qreal shownY = shown->y() - contentY;

        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        // Removing t299 makes a full build that sorts a1 and a2 to the top, so t100 is now row
        // 102.
        f.remove("t299");
        QCOMPARE(paths(f.model).mid(0, 3), (QStringList{"a1", "a2", "t000"}));
        QCOMPARE(reset.count(), 0);
        // The same delegate object at the new row: rows were moved, not recreated.
        QCOMPARE(itemAt(102), shown);
        QCOMPARE(shown->property("path"), QStringLiteral("t100"));
        // Rows moved in above the view do not push the rows in view.
        QCOMPARE(shown->y() - list->property("contentY").toReal(), shownY);
        QCOMPARE(list->property("contentY").toReal(), contentY);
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
        // One row at index 2, right after a/b, inside a's expanded children.
        QCOMPARE(inserted[0][1].toInt(), 2);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(paths(f.model), (QStringList{"a", "a/b", "a/e", "d"}));
        QCOMPARE(removed.count() + reset.count(), 0);
    }

    void previewOfOwnRecordFollowsFormat()
    {
        ModelFixture f;
        // The newline in the payload is shown as ⏎.
        f.publish({"a/b"}, 1000, "x\ny");
        f.model.setExpanded("a", true);
        // Row a has no record of its own: its preview is empty and it has no QoS value.
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::PreviewRole), QString());
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::QosRole), QVariant());
        QCOMPARE(f.model.data(f.model.index(1), TopicTreeModel::PreviewRole), QStringLiteral("x ⏎ y"));

        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        f.model.setPreviewFormat(2); // binary
        // Changing the format must be reported as a data change.
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.model.data(f.model.index(1), TopicTreeModel::PreviewRole).toString().endsWith(u" ⏎ "));

        // A preview cut short says so.
        f.publish({"a/b"}, 2000, QByteArray(1000, 'x'));
        // Back to format 0, where the 1000-byte payload is cut and ends with an ellipsis (U+2026).
        f.model.setPreviewFormat(0);
        const QString preview = f.model.data(f.model.index(1), TopicTreeModel::PreviewRole).toString();
        QVERIFY(preview.endsWith(u'\u2026'));
        QVERIFY(preview.startsWith(u"xxx"));
    }

    // While a search text is set, every node on the way to a matching topic shows expanded; what the user collapses
    // during the search holds for it; clearing the search brings back the user's own expansion.
    void searchExpandsTheWayToItsHits_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QStringList>("userExpanded"); // before the search
        QTest::addColumn<QStringList>("collapsed");    // by the user during the search
        QTest::addColumn<QStringList>("arriving");     // during the search, after the collapse
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<QStringList>("after");

        // During the search only the hit and its ancestors are shown, so a/x and d are hidden.
        // Afterwards nothing is expanded, since the user opened nothing.
        QTest::newRow("deep leaf") << QStringList{"a/b/c/temp", "a/x", "d"} << QStringList{} << QStringList{}
                                   << QStringList{} << QStringList{"a", "a/b", "a/b/c", "a/b/c/temp"}
                                   << QStringList{"a", "d"};
        // The user had opened b before the search, so clearing it shows b's children b/c and b/d
        // again.
        QTest::newRow("several branches")
            << QStringList{"a/temp", "b/c/temp", "b/d", "e"} << QStringList{"b"} << QStringList{} << QStringList{}
            << QStringList{"a", "a/temp", "b", "b/c", "b/c/temp"} << QStringList{"a", "b", "b/c", "b/d", "e"};
        // The user collapses a/b during the search, and it stays collapsed even when a new hit,
        // a/b/temp2, arrives below it.
        QTest::newRow("user collapses during search")
            << QStringList{"a/b/temp", "a/c/temp"} << QStringList{} << QStringList{"a/b"} << QStringList{"a/b/temp2"}
            << QStringList{"a", "a/b", "a/c", "a/c/temp"} << QStringList{"a"};
        // The search shows only q and its hit. Tapping q collapses it. Clearing brings back x and
        // x/y as the user had opened them.
        QTest::newRow("user's set comes back")
            << QStringList{"x/y/z", "q/temp"} << QStringList{"x", "x/y"} << QStringList{"q"} << QStringList{}
            << QStringList{"q"} << QStringList{"q", "x", "x/y", "x/y/z"};
        QTest::newRow("new match arrives")
            << QStringList{"a/b", "c/temp"} << QStringList{} << QStringList{} << QStringList{"a/b/c/temp"}
            << QStringList{"a", "a/b", "a/b/c", "a/b/c/temp", "c", "c/temp"} << QStringList{"a", "c"};
        // A matching topic that has a matching child is itself expanded, as an ancestor of a hit.
        QTest::newRow("match below a matching topic")
            << QStringList{"s/temp", "s/temp/max"} << QStringList{} << QStringList{} << QStringList{}
            << QStringList{"s", "s/temp", "s/temp/max"} << QStringList{"s"};
    }

    void searchExpandsTheWayToItsHits()
    {
        QFETCH(QStringList, topics);
        QFETCH(QStringList, userExpanded);
        QFETCH(QStringList, collapsed);
        QFETCH(QStringList, arriving);
        QFETCH(QStringList, during);
        QFETCH(QStringList, after);

        ModelFixture f;
        QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ShadowRows shadow(f.model);
        QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
        f.publish(topics);
        for (const QString &path : userExpanded)
            f.model.setExpanded(path, true);

        f.filter.set(QStringLiteral(" Temp"));
        for (const QString &path : collapsed)
            f.model.tap(path);
        if (!arriving.isEmpty())
            f.publish(arriving, 2000);
        QCOMPARE(paths(f.model), during);
        for (int row = 0; row < f.model.rowCount(); ++row) {
            const QString path = paths(f.model)[row];
            // A row counts as open exactly when the next row is one of its descendants, because
            // children follow their parent directly.
            const bool open = row + 1 < f.model.rowCount() && paths(f.model)[row + 1].startsWith(path + u'/');
            QCOMPARE(f.model.data(f.model.index(row), TopicTreeModel::ExpandedRole).toBool(), open);
            QCOMPARE(f.model.isExpandedAt(row), open);
        }
        QCOMPARE(shadow.rows, allRows(f.model));

        // Clearing the search must restore the user's expansion with row changes only, never a
        // reset.
        f.filter.set(QString());
        QCOMPARE(paths(f.model), after);
        QCOMPARE(shadow.rows, allRows(f.model));
        QCOMPARE(resets.count(), 0);
    }

    void tapSelectsAndToggles()
    {
        ModelFixture f;
        f.publish({"a/b", "d"});
        // A tap on a collapsed parent expands it.
        f.model.tap("a");
        QCOMPARE(paths(f.model), (QStringList{"a", "a/b", "d"}));
        // The revealed row a/b reports UnrollRole true.
        QCOMPARE(f.model.data(f.model.index(1), TopicTreeModel::UnrollRole), true);
        // A tap on a leaf selects it and leaves its parent expanded.
        f.model.tap("a/b");
        QCOMPARE(f.model.selectedPath(), QStringLiteral("a/b"));
        QCOMPARE(f.model.data(f.model.index(1), TopicTreeModel::SelectedRole), true);
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::SelectedRole), false);
        QVERIFY(f.model.isExpanded("a"));
        // A second tap on the expanded parent collapses it and moves the selection to it.
        f.model.tap("a");
        QCOMPARE(paths(f.model), (QStringList{"a", "d"}));
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::SelectedRole), true);
        QCOMPARE(f.model.data(f.model.index(0), TopicTreeModel::ExpandedRole), false);
    }
};

// QTEST_MAIN rather than the GUI-less form, since the scroll test needs a real window.
QTEST_MAIN(TreeRowModelTest)
#include "test_tree_row_model.moc"
