// The message-side models: the panel view's records and the right panel's topic records, reporting every flush, removal
// and clear in minimal signals and never resetting.
#include "providers/topic_filter_notifier.h"
#include "support/tree_fixture.h"
#include "widgets/message_list_model.h"
#include "widgets/payload_formatter.h"
#include "widgets/topic_messages_model.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Pulls in the statically linked QML plugin so that `import Torvik` in delegatesReadRolesAndFormat
// resolves; without it the component fails to load and QVERIFY2 reports the error.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// first..last of each insertion or removal, in order.
using Ranges = QList<std::pair<int, int>>;

// A row as topic and time: every record of these tests has a time of its own.
using RowKey = std::pair<QString, qint64>;

// Reads MessageListModel's role numbers from any model, so TopicMessagesModel must answer the same
// roles. Column 0 is used because both models are lists.
RowKey rowKey(const QAbstractItemModel &model, int row)
{
    const QModelIndex index = model.index(row, 0);
    return {index.data(MessageListModel::TopicRole).toString(), index.data(MessageListModel::TimeRole).toLongLong()};
}

// Reads the rows through the model's own rowCount and data, as a view would. The shadow copy and
// the expected lists are compared against this.
QList<RowKey> allRows(const QAbstractItemModel &model)
{
    QList<RowKey> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << rowKey(model, i);
    return rows;
}

// Takes up to `limit` records from a store list in the order the list holds them, newest first,
// which is what the model should show. A null list, such as a topic the store doesn't hold, gives
// no rows, matching an empty model. For example, a list of three records with limit 1 gives just
// its front.
template <typename List>
QList<RowKey> firstRecords(const List *list, qsizetype limit)
{
    QList<RowKey> rows;
    if (!list)
        return rows;
    for (const auto &record : *list) {
        // The check comes before the append, so a limit of 0 gives an empty list and a limit of 1
        // stops after the front record.
        if (rows.size() == limit)
            break;
        rows << RowKey{record->topic, record->time.toMSecsSinceEpoch()};
    }
    return rows;
}

// A copy of the rows kept only from insertions, removals and changes: it equals the model's rows exactly when the model
// reported every change.
class ShadowRows : public QObject
{
public:
    // The copy is only as correct as the signals. Each handler reads the model after the change,
    // so inserted rows come from the model's new state while removed rows are dropped by position
    // alone.
    explicit ShadowRows(QAbstractItemModel &model)
    {
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this, &model](const QModelIndex &, int first, int last) {
                    // Inserting in ascending order puts each row at its final place. For example,
                    // rows [A,B] with 0..1 inserted as X,Y become [X,A,B] and then [X,Y,A,B].
                    for (int i = first; i <= last; ++i)
                        rows.insert(i, rowKey(model, i));
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { rows.remove(first, last - first + 1); });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this, &model](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    // Rereads the changed rows in place, which is how latest mode's single row is
                    // replaced without an insertion or removal.
                    for (int i = topLeft.row(); i <= bottomRight.row(); ++i)
                        rows[i] = rowKey(model, i);
                });
        // A reset rebuilds the copy from scratch, so it always agrees afterwards. For that reason
        // the tests count resets separately and expect none.
        connect(&model, &QAbstractItemModel::modelReset, this, [this, &model] { rows = allRows(model); });
    }

    QList<RowKey> rows;
};

// Records the four signals from the moment it is built, so only changes made after construction
// are seen.
struct Spies {
    explicit Spies(QAbstractItemModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , reset(&model, &QAbstractItemModel::modelReset)
    {
    }
    void clear()
    {
        inserted.clear();
        removed.clear();
        changed.clear();
        reset.clear();
    }
    // first..last of each signal in order
    static Ranges ranges(const QSignalSpy &spy)
    {
        // Argument 0 is the parent index, so arguments 1 and 2 are first and last. This holds for
        // rowsInserted and rowsRemoved, not for dataChanged.
        Ranges out;
        for (const auto &args : spy)
            out << std::pair{args[1].toInt(), args[2].toInt()};
        return out;
    }

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy reset;
};

// The panel view's model over a store fed directly, following a search text, checked by the model tester and a copy
// of its rows kept from its signals.
struct StreamFixture : TreeFixture {
    // Members are built in declaration order, so the tester, shadow and spy are already attached
    // when setMessages resets the model. The shadow rebuilds from that reset, and only the spy is
    // cleared.
    StreamFixture()
    {
        model.setMessages(&store);
        model.setTopicFilter(&filter);
        resets.clear(); // a new source resets
    }

    TopicFilterNotifier filter;
    MessageListModel model;
    // QtTest mode turns any broken model rule into a failure of the running test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    ShadowRows shadow{model};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
};

} // namespace

class MessageListModelTest : public QObject
{
    Q_OBJECT

private slots:
    // Random flushes (some with removals), subtree deletions, clears, resets and mode switches, checked by the model
    // tester and by a copy of the rows kept from the signals alone.
    void randomSequenceReportsEveryChange()
    {
        // Both models read the same store: the whole stream, and the records of topic a/b. Each
        // has a tester, a shadow copy and a reset spy.
        TreeFixture f;
        MessageListModel all;
        TopicMessagesModel topic;
        all.setMessages(&f.store);
        topic.setMessages(&f.store);
        topic.setTopic(QStringLiteral("a/b"));
        QAbstractItemModelTester allTester(&all, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester topicTester(&topic, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ShadowRows allShadow(all);
        ShadowRows topicShadow(topic);
        QSignalSpy allResets(&all, &QAbstractItemModel::modelReset);
        QSignalSpy topicResets(&topic, &QAbstractItemModel::modelReset);

        // A fixed seed makes the 600 steps repeatable, so a failure can be replayed.
        QRandomGenerator random(5);
        const QStringList topics{"a", "a/b", "a/c", "b", "b/a/b"};
        qint64 clock = 1000;
        for (int step = 0; step < 600; ++step) {
            // Of every 100 draws, 70 publish a batch, 8 delete a subtree, 4 clear, 8 switch the
            // stream's mode and 10 switch the topic model's mode. Latest mode is chosen one time
            // in four.
            const int op = int(random.bounded(100));
            if (op < 70) {
                for (int i = int(random.bounded(1, 80)); i > 0; --i) {
                    const QString topicName = topics[int(random.bounded(topics.size()))];
                    // About one record in 40 has an empty payload, the removal case that drops the
                    // topic from the store.
                    const bool removal = random.bounded(40) == 0;
                    // The clock advances 10 per record, so times are unique and rising and a
                    // RowKey names exactly one row.
                    f.publish({topicName}, clock += 10, removal ? QByteArray() : QByteArray("p"));
                }
            } else if (op < 78) {
                const QString path = topics[int(random.bounded(topics.size()))];
                f.store.deleteSubtree(path, f.store.topicsUnder(path));
            } else if (op < 82) {
                f.store.clear();
            } else if (op < 90) {
                all.setLatest(random.bounded(4) == 0);
            } else {
                topic.setLatest(random.bounded(4) == 0);
            }
            // Each step checks two things: the shadow equals the records the model should show,
            // and the shadow equals the model's rows. Together they prove that the model shows the
            // right records and that its signals reported every change.
            const auto state = f.store.value();
            QCOMPARE(allShadow.rows,
                     firstRecords(state->records.get(), all.latest() ? 1 : MessagesNotifier::maxRecords));
            QCOMPARE(allShadow.rows, allRows(all));
            // find gives null while a/b is not held, and firstRecords turns that into no rows. The
            // topic model shows at most 50 rows, or 1 in latest mode.
            QCOMPARE(topicShadow.rows,
                     firstRecords(state->byTopic->find(QStringLiteral("a/b")), topic.latest() ? 1 : 50));
            QCOMPARE(topicShadow.rows, allRows(topic));
            // totalCount follows the store's whole queue whatever the mode.
            QCOMPARE(all.totalCount(), int(state->records->size()));
        }
        // Makes sure the run went past the topic model's limit of 50, so trimming at the bottom
        // was exercised.
        QVERIFY(all.rowCount() > 50);
        QCOMPARE(allResets.count(), 0);
        QCOMPARE(topicResets.count(), 0);
    }

    // The search text keeps the records whose topic it matches (the tree's rule: trimmed, any case, anywhere in the
    // topic); a change of it, or a flush under it, is reported in rows inserted and removed, never a reset.
    void searchFiltersTheStreamByTopic()
    {
        StreamFixture f;
        MessageListModel &model = f.model;
        // Four topics at rising times: two contain "temp" in some case and two don't ("tmp", "b").
        f.publish({"Sensors/TEMP/1"}, 1000);
        f.publish({"tmp"}, 2000);
        f.publish({"attempt"}, 3000);
        f.publish({"b"}, 4000);

        f.filter.set(QStringLiteral(" Temp "));
        QCOMPARE(model.filter(), QStringLiteral("temp"));
        // Only "attempt" and "Sensors/TEMP/1" match, and they come newest first: 3000 before 1000.
        QCOMPARE(allRows(model), (QList<RowKey>{{"attempt", 3000}, {"Sensors/TEMP/1", 1000}}));
        QCOMPARE(model.totalCount(), 2);
        // One flush carrying a matching and a non-matching record inserts only x/temp, at the top.
        f.publish({"x/temp", "tmp"}, 5000);
        QCOMPARE(allRows(model), (QList<RowKey>{{"x/temp", 5000}, {"attempt", 3000}, {"Sensors/TEMP/1", 1000}}));
        f.filter.set(QStringLiteral("nothing"));
        QCOMPARE(model.rowCount(), 0);

        f.filter.set(QString());
        // Clearing the search brings back all six records: four single ones plus the two published
        // at 5000.
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.totalCount(), 6);
        QCOMPARE(f.shadow.rows, allRows(model));
        QCOMPARE(f.resets.count(), 0);
    }

    // While held the rows stay as they are and what arrives is counted; showNewest and the end of the hold bring the
    // newest records in.
    void holdCountsArrivalsUntilShowingTheNewest()
    {
        StreamFixture f;
        MessageListModel &model = f.model;
        // Two records at time 1000; the rows taken here are what the hold must keep unchanged.
        f.publish({"a", "b"}, 1000);
        const QList<RowKey> before = allRows(model);

        model.setHeld(true);
        f.publish({"c"}, 2000);
        f.publish({"d", "e"}, 3000);
        QCOMPARE(allRows(model), before);
        // Three records arrived in two flushes and all are counted.
        QCOMPARE(model.newCount(), 3);
        // Only what the search lets through counts.
        f.filter.set(QStringLiteral("b"));
        f.publish({"b", "c"}, 4000);
        // Changing the search while held refilters the rows, which keeps b at 1000 and drops a. Of
        // the arrivals so far, only the new b at 4000 matches, so the count is 1.
        QCOMPARE(allRows(model), (QList<RowKey>{{"b", 1000}}));
        QCOMPARE(model.newCount(), 1);
        f.filter.set(QString());
        QCOMPARE(model.newCount(), 0);
        // Clearing the search shows all seven records (2+3+2) even while held, and nothing is left
        // counted as new.
        QCOMPARE(model.rowCount(), 7);

        f.publish({"f"}, 5000);
        QCOMPARE(model.newCount(), 1);
        // showNewest brings the rows up to date without ending the hold.
        model.showNewest();
        QVERIFY(model.held());
        QCOMPARE(model.newCount(), 0);
        QCOMPARE(rowKey(model, 0), (RowKey{"f", 5000}));
        f.publish({"g"}, 6000);
        model.setHeld(false);
        // Ending the hold brings in g, which arrived while held.
        QCOMPARE(rowKey(model, 0), (RowKey{"g", 6000}));
        QCOMPARE(model.newCount(), 0);
        QCOMPARE(f.shadow.rows, allRows(model));
        QCOMPARE(f.resets.count(), 0);
    }

    // The store keeps its bounds while the list is held: rows whose records it dropped stay readable until the hold
    // ends, and the count is what the store still holds. Rows of topics it removes go at once.
    void heldRowsOutliveTheStoresBoundsButNotRemovals()
    {
        StreamFixture f;
        MessageListModel &model = f.model;
        // Three records with payload "held", which row 0 must still return after the store has
        // dropped it.
        f.publish({"a", "b", "c"}, 1000, "held");
        model.setHeld(true);

        // maxRecords+1000 newer records over 100 topics in one flush, more than the queue keeps,
        // so the three oldest records fall out of it.
        for (int i = 0; i < MessagesNotifier::maxRecords + 1000; ++i) {
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(2000 + i);
            f.store.onMessage(std::make_shared<MqttMessageRecord>(
                MqttMessageRecord{QStringLiteral("flood/%1").arg(i % 100), "p", 0, false, time, false}));
        }
        f.store.flush();
        QCOMPARE(qsizetype(f.store.value()->records->size()), MessagesNotifier::maxRecords);
        QCOMPARE(allRows(model), (QList<RowKey>{{"c", 1000}, {"b", 1000}, {"a", 1000}}));
        QCOMPARE(model.data(model.index(0), MessageListModel::TextRole), QStringLiteral("held"));
        // The count is maxRecords, what the store holds, not the maxRecords+1000 that arrived.
        QCOMPARE(model.newCount(), int(MessagesNotifier::maxRecords));

        // Removing a topic takes its row out at once, hold or not.
        f.remove("b");
        QCOMPARE(allRows(model), (QList<RowKey>{{"c", 1000}, {"a", 1000}}));
        f.store.clear();
        QCOMPARE(model.rowCount(), 0);
        // A clear empties both the rows and the count of new records.
        QCOMPARE(model.newCount(), 0);
        QCOMPARE(f.shadow.rows, allRows(model));

        f.publish({"z"}, 9000);
        // Ending the hold shows only what the store holds: z.
        model.setHeld(false);
        QCOMPARE(allRows(model), (QList<RowKey>{{"z", 9000}}));
    }

    // A flush brings one insertion at the top and, past the limit, one removal at the bottom. A few arrivals
    // enter; a burst comes in plainly.
    void flushSignals_data()
    {
        // For example, "at the limit" shows 50 rows, so one arrival removes row 49 and inserts row
        // 0. "More than the limit" sends 70 arrivals, which replace all 50 rows. Only the 3 and 1
        // arrivals enter; the bursts of 6 and 70 don't.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("arriving");
        QTest::addColumn<Ranges>("removed");
        QTest::addColumn<Ranges>("inserted");
        QTest::addColumn<bool>("entering");

        QTest::newRow("below the limit") << 10 << 3 << Ranges{} << Ranges{{0, 2}} << true;
        QTest::newRow("at the limit") << 50 << 1 << Ranges{{49, 49}} << Ranges{{0, 0}} << true;
        QTest::newRow("a burst") << 10 << 6 << Ranges{} << Ranges{{0, 5}} << false;
        QTest::newRow("more than the limit") << 50 << 70 << Ranges{{0, 49}} << Ranges{{0, 49}} << false;
    }

    void flushSignals()
    {
        QFETCH(int, before);
        QFETCH(int, arriving);
        QFETCH(Ranges, removed);
        QFETCH(Ranges, inserted);
        QFETCH(bool, entering);

        TreeFixture f;
        TopicMessagesModel model;
        model.setMessages(&f.store);
        model.setTopic(QStringLiteral("t"));
        qint64 clock = 1000;
        // Each publish applies at once, so the `before` records are already rows when the spies
        // start.
        for (int i = 0; i < before; ++i)
            f.publish({"t"}, clock += 10);
        Spies spies(model);
        // Arrivals are only queued here, so the single flush below carries all of them in one
        // change.
        for (int i = 0; i < arriving; ++i)
            f.store.onMessage(std::make_shared<MqttMessageRecord>(
                MqttMessageRecord{"t", "p", 0, false, QDateTime::fromMSecsSinceEpoch(clock += 10, Qt::UTC), false}));
        f.store.flush();
        QCOMPARE(Spies::ranges(spies.removed), removed);
        QCOMPARE(Spies::ranges(spies.inserted), inserted);
        // No reset and no in-place change: only the removal and insertion ranges.
        QCOMPARE(spies.reset.count() + spies.changed.count(), 0);
        // The count passes the 50 rows shown; 50+70 = 120 still fits the topic's list of 200.
        QCOMPARE(model.totalCount(), before + arriving);
        QCOMPARE(model.data(model.index(0), MessageListModel::EnteringRole), entering);
    }

    // Rows of records that just arrived enter; rows shown at once, or revealed below, do not.
    void onlyNewRecordsEnter()
    {
        TreeFixture f;
        f.publish({"a", "b"}, 1000);
        MessageListModel model;
        model.setMessages(&f.store);
        // A row shown when latest mode is switched on was not just received, so it doesn't enter.
        model.setLatest(true);
        QCOMPARE(model.data(model.index(0), MessageListModel::EnteringRole), false);
        model.setLatest(false);
        // Leaving latest mode reveals row 1 below without making it enter.
        QCOMPARE(model.data(model.index(1), MessageListModel::EnteringRole), false);
        f.publish({"c"}, 2000);
        // Only c arrived after the rows were shown, so row 0 enters and row 1 doesn't.
        QCOMPARE(model.data(model.index(0), MessageListModel::EnteringRole), true);
        QCOMPARE(model.data(model.index(1), MessageListModel::EnteringRole), false);
    }

    // The latest mode shows the newest record of any topic, changing topic as messages arrive. The one row is replaced
    // in place, so its delegate stays and never enters again.
    void latestModeFollowsNewestRecord()
    {
        TreeFixture f;
        MessageListModel model;
        model.setMessages(&f.store);
        model.setLatest(true);
        // a and b share time 1000, and b, later in the flush, is the newest record.
        f.publish({"a", "b"}, 1000);
        QCOMPARE(allRows(model), (QList<RowKey>{{"b", 1000}}));
        QCOMPARE(model.data(model.index(0), MessageListModel::EnteringRole), false);

        Spies spies(model);
        f.publish({"a"}, 2000);
        QCOMPARE(allRows(model), (QList<RowKey>{{"a", 2000}}));
        // Removing a falls back to b, the newest record left; totalCount 1 confirms that only b is
        // held.
        f.remove("a");
        QCOMPARE(allRows(model), (QList<RowKey>{{"b", 1000}}));
        QCOMPARE(model.totalCount(), 1);
        // Both the arrival and the removal changed row 0 in place, with no insertions, removals or
        // resets.
        QCOMPARE(spies.changed.count(), 2);
        for (const QList<QVariant> &change : spies.changed)
            QCOMPARE((std::pair{change[0].toModelIndex().row(), change[1].toModelIndex().row()}), (std::pair{0, 0}));
        QCOMPARE(spies.inserted.count() + spies.removed.count() + spies.reset.count(), 0);
        QCOMPARE(model.data(model.index(0), MessageListModel::EnteringRole), false);
    }

    // The topic's records follow the selection; flushes that leave the topic alone are not reported.
    void topicRecordsFollowSelection()
    {
        TreeFixture f;
        // Of 250 records on a, the store keeps 200 and the model shows the newest 50.
        for (int i = 0; i < 250; ++i)
            f.publish({"a"}, 1000 + i);
        f.publish({"b"}, 5000);
        TopicMessagesModel model;
        model.setMessages(&f.store);
        // With no topic selected the model is empty.
        QCOMPARE(model.rowCount(), 0);
        model.setTopic(QStringLiteral("a"));
        QCOMPARE(model.rowCount(), 50);
        QCOMPARE(model.totalCount(), 200);
        // The newest record of a has time 1000+249 = 1249.
        QCOMPARE(rowKey(model, 0), (RowKey{"a", 1249}));

        Spies spies(model);
        f.publish({"b"}, 6000);
        // A flush on b leaves a's rows alone, and nothing is signalled.
        QCOMPARE(spies.inserted.count() + spies.removed.count() + spies.changed.count() + spies.reset.count(), 0);
        model.setTopic(QStringLiteral("b"));
        // Selecting b shows both of its records, newest first.
        QCOMPARE(allRows(model), (QList<RowKey>{{"b", 6000}, {"b", 5000}}));
        model.setTopic(QString());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.totalCount(), 0);
    }

    void recordRoles()
    {
        TreeFixture f;
        QByteArray lines;
        // Twenty lines of 7 or 8 bytes: 10×7 + 10×8 = 150 bytes, each line ending in a newline.
        for (int i = 0; i < 20; ++i)
            lines += "line " + QByteArray::number(i) + "\n";
        auto record = std::make_shared<MqttMessageRecord>(MqttMessageRecord{
            "x/y", lines, 2, true, QDateTime(QDate(2026, 1, 2), QTime(9, 5, 2, 345), Qt::LocalTime), true});
        f.store.onMessage(record);
        f.store.flush();
        MessageListModel model;
        model.setMessages(&f.store);
        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(MessageListModel::TopicRole), QStringLiteral("x/y"));
        QCOMPARE(row.data(MessageListModel::PayloadSizeRole), lines.size());
        QCOMPARE(row.data(MessageListModel::QosRole), 2);
        QCOMPARE(row.data(MessageListModel::RetainRole), true);
        QCOMPARE(row.data(MessageListModel::OutgoingRole), true);
        QCOMPARE(row.data(MessageListModel::TimeRole), record->time.toMSecsSinceEpoch());
        QCOMPARE(row.data(MessageListModel::TimeTextRole), QStringLiteral("09:05:02"));
        // The default line limit cuts the text to 11 line breaks against the payload's 20 and sets
        // TextCutRole, while fullText still returns every byte.
        QCOMPARE(row.data(MessageListModel::TextRole).toString().count(u'\n'), 11);
        QCOMPARE(row.data(MessageListModel::TextCutRole), true);
        QCOMPARE(model.fullText(0), QString::fromLatin1(lines));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setMaxLines(40);
        // Raising the limit reports one change, carrying only the two roles that depend on it.
        // Argument 2 of dataChanged is the list of roles.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][2].value<QList<int>>(),
                 (QList<int>{MessageListModel::TextRole, MessageListModel::TextCutRole}));
        QCOMPARE(row.data(MessageListModel::TextRole), QString::fromLatin1(lines));
        QCOMPARE(row.data(MessageListModel::TextCutRole), false);

        PayloadFormatter formatter;
        // formatLines returns a map with the first lines under "text" and whether it cut them
        // under "cut".
        const QVariantMap head = formatter.formatLines(lines, int(DisplayFormat::raw), 2);
        QCOMPARE(head.value("text"), QStringLiteral("line 0\nline 1"));
        QCOMPARE(head.value("cut"), true);
        // Binary form gives one line per 16 bytes, rounding up: (150+15)/16 = 10.
        QCOMPARE(formatter.format(lines, int(DisplayFormat::binary)).count(u'\n'), (lines.size() + 15) / 16);
    }

    // Delegates read the roles by name and hand the payload back to the formatter.
    void delegatesReadRolesAndFormat()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import QtQml.Models
            import Torvik
            QtObject {
                property MessageListModel list: MessageListModel { maxLines: 1 }
                property Instantiator rows: Instantiator {
                    model: list
                    delegate: QtObject {
                        required property string topic
                        required property var payload
                        required property string text
                        required property bool textCut
                        required property string timeText
                        property string dump: PayloadFormatter.format(payload, Settings.DisplayFormat.binary)
                        property var head: PayloadFormatter.formatLines(payload, Settings.DisplayFormat.raw, 2)
                    }
                }
            })",
                          QUrl());
        // The component is built from the inline QML; if it fails, the engine's error text becomes
        // the failure message.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        TreeFixture f;
        view->property("list").value<MessageListModel *>()->setMessages(&f.store);
        // Publishing after setMessages is what creates the delegate for row 0.
        f.publish({"t"}, 1000, "a\nb\nc");

        QObject *row = nullptr;
        // Instantiator is a QML type, so its objectAt is called through the meta-object rather
        // than by a C++ call.
        QMetaObject::invokeMethod(view->property("rows").value<QObject *>(), "objectAt", Q_RETURN_ARG(QObject *, row),
                                  Q_ARG(int, 0));
        QVERIFY(row);
        QCOMPARE(row->property("topic"), QStringLiteral("t"));
        // maxLines 1 leaves only the first of the three lines and marks the text as cut.
        QCOMPARE(row->property("text"), QStringLiteral("a"));
        QCOMPARE(row->property("textCut"), true);
        // After the offset come the payload's first three bytes in hex: a, newline, b.
        QCOMPARE(row->property("dump").toString().left(14), QStringLiteral("0000  61 0a 62"));
        QCOMPARE(row->property("head").toMap().value("text"), QStringLiteral("a\nb"));
        // Checking only the length, hh:mm:ss, keeps the test independent of the local zone.
        QCOMPARE(row->property("timeText").toString().size(), 8);
    }

    void storeTellsWhenItIsEmpty()
    {
        TreeFixture f;
        QSignalSpy empty(&f.store, &MessagesNotifier::emptyChanged);
        QVERIFY(f.store.isEmpty());
        f.publish({"a"});
        f.publish({"b"});
        QVERIFY(!f.store.isEmpty());
        f.remove("a");
        QVERIFY(!f.store.isEmpty());
        f.store.clear();
        QVERIFY(f.store.isEmpty());
        // Two changes in all: empty to not empty on the first publish, and back on the clear. The
        // second publish and the removal of a while b remains don't signal.
        QCOMPARE(empty.count(), 2);
    }
};

// Runs the slots under a QCoreApplication; the QML builds only QtObjects, so no window is needed.
QTEST_GUILESS_MAIN(MessageListModelTest)
#include "test_message_list_model.moc"
