// The workspace in the real program's window: the state dot, the view actions and disconnect; the topic tree with its
// rows, markers, empty texts, filter, flash and keys. The panels and publishing are in test_workspace_messages.
#include "providers/active_profile_id_notifier.h"
#include "providers/flash_style_notifier.h"
#include "providers/topic_filter_notifier.h"
#include "providers/view_mode_notifier.h"
#include "app/theme_colors.h"
#include "support/mqtt_observer.h"
#include "support/contrast.h"
#include "support/quick_items.h"
#include "support/test_broker.h"
#include "support/workspace_fixture.h"
#include "services/mqtt_error.h"
#include "widgets/subtree_deletion.h"
#include "widgets/topic_tree_model.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTcpServer>

// Registers the statically linked QML plugin's types with the QML engine, so the workspace screens
// the fixture loads can be created.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

using test_broker::closedPort;
using test_broker::profileWith;

// Runs of topics s<first>..s<last>, each delivered in one flush.
using Arrivals = QList<std::pair<int, int>>;

} // namespace

// Each slot builds its own WorkspaceFixture, so no window, storage or message state carries over
// from one test to the next. Each slot named with a "_data" suffix supplies the rows for the slot
// of the same name without it.
class WorkspaceTest : public QObject
{
    Q_OBJECT

private slots:
    // -- the screen --

    // The dot's colour and pulse, and the state in words as its tooltip and accessible name (with the cause
    // of a failed connect); a reconnect is also said in words beside it. In both themes every state's colour
    // stands out against the app bar by at least 3:1.
    void stateDotFollowsTheConnectionState_data()
    {
        // With -1 the test emits no stateChanged at all, so the row checks the dot as it is right
        // after the workspace opens.
        QTest::addColumn<int>("state"); // -1: no state yet
        // Names a property on the theme colors object. It is read at run time and compared with
        // the dot's colour, so the test never hard-codes a colour value.
        QTest::addColumn<QString>("colour"); // the theme's colour role
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        // The English tip that the faulted rows expect. It is built from the errorBrokerRefused
        // text with the errorReasonNotAuthorized reason emitted below.
        const QString refused = QStringLiteral("Connection failed: the broker refused the connection: not authorized");
        // Six states in each of two themes give twelve rows. The two Russian rows below bring the
        // total to fourteen.
        for (const QString theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            // Returns a pointer to the new row, so each line below reads "*row(...) << ...". The
            // name is formatted like "connecting, dark".
            const auto row = [&](const char *name) { return &QTest::addRow("%s, %s", name, qPrintable(theme)); };
            *row("no state yet") << -1 << "stateIdle" << false << "Disconnected" << "en" << theme;
            *row("connecting") << int(MqttConnState::connecting) << "stateConnecting" << true << "Connecting…" << "en"
                               << theme;
            *row("connected") << int(MqttConnState::connected) << "stateConnected" << true << "Connected" << "en"
                              << theme;
            *row("reconnecting") << int(MqttConnState::reconnecting) << "stateConnecting" << true << "Reconnecting…"
                                 << "en" << theme;
            *row("faulted") << int(MqttConnState::faulted) << "stateFaulted" << false << refused << "en" << theme;
            *row("disconnected") << int(MqttConnState::disconnected) << "stateIdle" << false << "Disconnected" << "en"
                                 << theme;
        }
        // Only the two states whose words carry extra text get a translated row: the reconnect
        // label and the failure with its cause. Both use the light theme.
        QTest::newRow("reconnecting, Russian") << int(MqttConnState::reconnecting) << "stateConnecting" << true
                                               << "Переподключение…" << "ru" << "light";
        QTest::newRow("faulted, Russian") << int(MqttConnState::faulted) << "stateFaulted" << false
                                          << "Не удалось подключиться: брокер отклонил подключение: нет прав доступа"
                                          << "ru" << "light";
    }

    void stateDotFollowsTheConnectionState()
    {
        QFETCH(int, state);
        QFETCH(QString, colour);
        QFETCH(bool, pulsing);
        QFETCH(QString, words);
        QFETCH(QString, language);
        QFETCH(QString, theme);
        // The callback writes the locale and theme into storage for this fixture.
        WorkspaceFixture ui([&](StorageService &storage) {
            blockingWait(storage.setLocale(language));
            blockingWait(storage.setThemeMode(theme));
        });
        ui.openWorkspace();
        MqttService &service = *ui.scope().mqttService();
        // For the faulted rows the cause is emitted first and the state second. The tip checked
        // below must then hold the cause.
        if (state == int(MqttConnState::faulted))
            emit service.connectFailed(UserText("errorBrokerRefused", {UserText("errorReasonNotAuthorized")}));
        if (state >= 0)
            emit service.stateChanged(MqttConnState(state));

        // property() on an unknown name gives an invalid variant, which converts to an invalid
        // QColor. The isValid check therefore catches a misspelled colour role instead of
        // comparing against nothing.
        const QColor expected = ui.scope().colors()->property(qPrintable(colour)).value<QColor>();
        QVERIFY(expected.isValid());
        QQuickItem *dot = ui.item(QStringLiteral("stateDot"));
        // Polled, because the dot's colour can follow the emitted state only after the event loop
        // has run.
        QTRY_COMPARE(dot->property("color").value<QColor>(), expected);
        QQuickItem *appBar = ui.item(QStringLiteral("workspaceAppBar"));
        // The bar's colour is taken from its background item. This is the surface the dot must
        // stand out against.
        const QColor bar = colorOf(appBar->property("background").value<QQuickItem *>());
        // An empty string means the contrast is enough. Anything else is the explanation, which
        // becomes the failure message on the next line.
        const QString low = lowContrast(colour, expected, bar);
        QVERIFY2(low.isEmpty(), qPrintable(low));
        QCOMPARE(dot->property("active").toBool(), pulsing);
        // A pulsing dot shows its glow and runs its pulse; a still one shows none and runs no animation at all.
        QCOMPARE(dot->property("pulsing").toBool(), pulsing);
        // The glow item exists exactly once in every state. Only whether it is shown changes with
        // pulsing.
        QCOMPARE(itemsUnder(dot, QStringLiteral("pulseGlow")).size(), 1);
        QCOMPARE(isShown(itemsUnder(dot, QStringLiteral("pulseGlow")).value(0)), pulsing);
        // A still dot must have no running animation at all. A hidden glow whose animation keeps
        // running fails this check.
        QCOMPARE(runningAnimationsUnder(dot).isEmpty(), !pulsing);

        QCOMPARE(dot->property("tip").toString(), words);
        // Accessibility is switched on before the dot's accessible interface is requested.
        QAccessible::setActive(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dot);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), words);
        // The connStateLabel exists only while reconnecting. In every other state the tooltip and
        // accessible name alone carry the words.
        const bool reconnecting = state == int(MqttConnState::reconnecting);
        QCOMPARE(ui.items(QStringLiteral("connStateLabel")).size(), reconnecting ? 1 : 0);
        if (reconnecting)
            QCOMPARE(textOf(ui.item(QStringLiteral("connStateLabel"))), words);
    }

    // A failed connect's notice shows its whole cause, wrapped when the window is narrow, and stays for at least
    // ten seconds or until it is dismissed; the dot keeps the cause afterwards.
    void connectFailureIsShownWhole()
    {
        ConnectionProfile profile = profileWith(QStringLiteral("Nowhere"), {});
        // A name under the reserved .invalid domain cannot resolve. The connect therefore fails in
        // name lookup, which the DNS cause below expects.
        profile.host = QStringLiteral("no-such-host.invalid");
        profile.autoReconnect = false;
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        // A narrow window keeps the long cause from fitting on one line, so the notice must wrap
        // (lineCount > 1) without being cut off.
        ui.window()->resize(720, 700);
        ui.connectFromHome(QStringLiteral("Nowhere"));
        const QString notice = ui.waitForNotice(QStringLiteral("Connection error: "));
        // The resolver's own detail inside the parentheses can vary. Only the fixed prefix and the
        // closing parenthesis are checked.
        const QString cause
            = QStringLiteral("DNS failure: the host name \"no-such-host.invalid\" could not be resolved (");
        QVERIFY2(notice.contains(cause) && notice.endsWith(QLatin1Char(')')), qPrintable(notice));

        QQuickItem *text = ui.item(QStringLiteral("noticeText"));
        QTRY_VERIFY(text->property("lineCount").toInt() > 1);
        QVERIFY(text->property("lineCount").toInt() <= 4);
        QVERIFY(!text->property("truncated").toBool());
        QQuickItem *bar = ui.item(QStringLiteral("noticeBar"));
        // The bar spans the window less 32 pixels. At the 720 width set above that is 688.
        QCOMPARE(bar->width(), qreal(ui.window()->width() - 32));
        QVERIFY(bar->property("shown").toBool());
        QVERIFY(bar->property("hideAfterMs").toInt() >= 10000);

        // The tip repeats the notice's cause with a different lead. For example, "Connection
        // error: DNS failure: …" becomes "Connection failed: DNS failure: …".
        QCOMPARE(ui.item(QStringLiteral("stateDot"))->property("tip").toString(),
                 QStringLiteral("Connection failed: ") + notice.mid(QStringLiteral("Connection error: ").size()));

        // shown turns false first and isVisible follows, so each is polled on its own.
        ui.click(QStringLiteral("noticeDismissButton"));
        QTRY_VERIFY(!bar->property("shown").toBool());
        QTRY_VERIFY(!bar->isVisible());
    }

    void viewModeActionTogglesAndIsStored()
    {
        WorkspaceFixture ui;
        ui.openWorkspace();
        // Tree is the starting mode when nothing else is stored.
        QCOMPARE(ui.scope().viewMode()->value(), Settings::ViewMode::tree);

        ui.click(QStringLiteral("viewModeButton"));
        QTRY_COMPARE(ui.scope().viewMode()->value(), Settings::ViewMode::list);
        // The toggle is written to storage as the string "list", not only kept in the notifier.
        QCOMPARE(ui.storage().viewMode(), QStringLiteral("list"));
        // Without an active profile the body says so in either mode.
        QCOMPARE(textOf(ui.item(QStringLiteral("workspaceEmptyText"))), QStringLiteral("Connect to a broker to start"));

        ui.click(QStringLiteral("viewModeButton"));
        QTRY_COMPARE(ui.scope().viewMode()->value(), Settings::ViewMode::tree);
        QCOMPARE(ui.storage().viewMode(), QStringLiteral("tree"));
    }

    void clearEmptiesBothViews()
    {
        // The "#" subscription lets every delivered topic reach the tree.
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        ui.deliver(QStringLiteral("a/b"), "1");
        // treeNames lists the visible rows. "a/b" shows only as "a" while "a" is collapsed.
        QTRY_COMPARE(ui.treeNames(), QStringList{QStringLiteral("a")});

        ui.click(QStringLiteral("clearMessagesButton"));
        QTRY_VERIFY(ui.treeRows().isEmpty());
        QCOMPARE(textOf(ui.item(QStringLiteral("treeEmptyText"))), QStringLiteral("No messages"));

        // The message is delivered again so the list view has a panel to clear. This shows that
        // clear empties the list view as well as the tree.
        ui.deliver(QStringLiteral("a/b"), "2");
        ui.click(QStringLiteral("viewModeButton"));
        QTRY_COMPARE(ui.items(QStringLiteral("messagePanel")).size(), 1);
        ui.click(QStringLiteral("clearMessagesButton"));
        QTRY_VERIFY(ui.items(QStringLiteral("messagePanel")).isEmpty());
        QCOMPARE(textOf(ui.item(QStringLiteral("messageListEmptyText"))), QStringLiteral("No messages"));
    }

    void disconnectAfterAFailedConnectReturnsHome()
    {
        // The connect from home fails on this port. The workspace still opens with the profile's
        // title, and disconnect must lead back from there.
        const ConnectionProfile profile = profileWith(QStringLiteral("Nowhere"), {}, closedPort());
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.connectFromHome(QStringLiteral("Nowhere"));
        QVERIFY(ui.waitForNotice(QStringLiteral("Connection error: ")).startsWith(QStringLiteral("Connection error")));
        QCOMPARE(textOf(ui.item(QStringLiteral("workspaceTitle"))), QStringLiteral("Nowhere"));

        ui.click(QStringLiteral("disconnectButton"));
        QTRY_COMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionsHomeScreen"));
        // Disconnect clears the active profile in both places, the notifier and storage.
        QVERIFY(!ui.scope().activeProfileId()->value().has_value());
        QVERIFY(!ui.storage().activeProfileId().has_value());
    }

    // -- the tree --

    void tapsExpandCollapseAndSelect()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        for (const char *topic : {"a/b", "a/c", "x"})
            ui.deliver(QString::fromLatin1(topic), "v");
        QTRY_COMPARE(ui.treeNames(), (QStringList{QStringLiteral("a"), QStringLiteral("x")}));
        // The root row is titled with the broker's host and port. Three topics each delivered once
        // give "3 · 3".
        QCOMPARE(textOf(ui.item(QStringLiteral("rootRowText"))), QStringLiteral("127.0.0.1:1883"));
        QCOMPARE(textOf(ui.item(QStringLiteral("rootRowCounts"))), QStringLiteral("3 · 3"));

        // A tap on the collapsed parent expands it and selects it. A second tap only collapses it
        // and leaves "a" selected.
        ui.click(ui.treeRow(QStringLiteral("a")));
        QTRY_COMPARE(ui.treeNames(),
                     (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("x")}));
        QCOMPARE(textOf(ui.item(QStringLiteral("pathText"))), QStringLiteral("a"));

        ui.click(ui.treeRow(QStringLiteral("a")));
        QTRY_COMPARE(ui.treeNames(), (QStringList{QStringLiteral("a"), QStringLiteral("x")}));
        QCOMPARE(textOf(ui.item(QStringLiteral("pathText"))), QStringLiteral("a"));

        // Tapping a leaf selects it without changing what is expanded. Its one delivered message
        // shows in the messages title.
        ui.click(ui.treeRow(QStringLiteral("x")));
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("pathText"))), QStringLiteral("x"));
        QCOMPARE(ui.treeNames(), (QStringList{QStringLiteral("a"), QStringLiteral("x")}));
        QCOMPARE(textOf(ui.item(QStringLiteral("messagesTitle"))), QStringLiteral("Messages (1)"));
    }

    void markersShowOnlyForOwnRecords()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        // Delivered retained at QoS 1, which the leaf's "R" and "Q1" chips reflect.
        ui.deliver(QStringLiteral("p/leaf"), "{\"t\":1}", 1, true);
        QTRY_VERIFY(ui.treeRow(QStringLiteral("p")));
        ui.click(ui.treeRow(QStringLiteral("p")));
        QTRY_VERIFY(ui.treeRow(QStringLiteral("p/leaf")));

        QQuickItem *leaf = ui.treeRow(QStringLiteral("p/leaf"));
        QCOMPARE(textOf(ui.item(QStringLiteral("retainChip"), leaf)), QStringLiteral("R"));
        QCOMPARE(textOf(ui.item(QStringLiteral("qosChip"), leaf)), QStringLiteral("Q1"));
        QCOMPARE(textOf(ui.item(QStringLiteral("treeRowPreview"), leaf)), QStringLiteral("{\"t\":1}"));
        // The parent holds no message of its own. It shows no chips and no preview, only its
        // counts with two leading spaces.
        QQuickItem *parent = ui.treeRow(QStringLiteral("p"));
        QVERIFY(ui.items(QStringLiteral("retainChip"), parent).isEmpty());
        QVERIFY(ui.items(QStringLiteral("qosChip"), parent).isEmpty());
        QVERIFY(ui.items(QStringLiteral("treeRowPreview"), parent).isEmpty());
        QCOMPARE(textOf(ui.item(QStringLiteral("treeRowCounts"), parent)), QStringLiteral("  (1 · 1)"));
    }

    void emptyTextsAndTheFilter()
    {
        // A profile with no subscriptions gets its own empty text, different from the one shown
        // when subscribed but nothing has arrived.
        const ConnectionProfile bare = profileWith(QStringLiteral("Bare"), {});
        const ConnectionProfile subscribed = profileWith(QStringLiteral("Subscribed"), {QStringLiteral("#")});
        WorkspaceFixture ui([&](StorageService &storage) {
            blockingWait(storage.saveProfile(bare));
            blockingWait(storage.saveProfile(subscribed));
        });
        ui.openWorkspace(bare.id);
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("treeEmptyText"))), QStringLiteral("No subscriptions"));

        // Switching the active profile through the notifier is enough for the empty text to
        // change.
        blockingWait(ui.scope().activeProfileId()->setId(subscribed.id));
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("treeEmptyText"))), QStringLiteral("No messages"));

        for (const char *topic : {"house/kitchen", "house/hall", "garden"})
            ui.deliver(QString::fromLatin1(topic), "v");
        QTRY_COMPARE(ui.treeNames(), (QStringList{QStringLiteral("house"), QStringLiteral("garden")}));

        // Ctrl+F reaches the search field from anywhere; typing filters the tree and opens the way to the hits.
        ui.click(ui.treeRow(QStringLiteral("garden")));
        // The focus is on a tree row at this point, not the search field. This shows that Ctrl+F
        // reaches the field from elsewhere.
        ui.key(Qt::Key_F, Qt::ControlModifier);
        ui.type(QStringLiteral("KITCH"));
        // Upper-case input still matches "kitchen", and its parent "house" is opened so the hit is
        // visible. The filter value is kept as typed.
        QTRY_COMPARE(ui.treeNames(), (QStringList{QStringLiteral("house"), QStringLiteral("kitchen")}));
        QCOMPARE(ui.scope().topicFilter()->value(), QStringLiteral("KITCH"));

        // After this typing no topic matches, and the tree's empty text switches to "Nothing
        // found".
        ui.type(QStringLiteral("zzz"));
        QTRY_VERIFY(ui.treeRows().isEmpty());
        QCOMPARE(textOf(ui.item(QStringLiteral("treeEmptyText"))), QStringLiteral("Nothing found"));

        // Escape clears the field and with it the filter.
        ui.key(Qt::Key_Escape);
        // After clearing, only the two top-level rows are back, so "house" is collapsed again.
        QTRY_COMPARE(ui.treeNames().size(), 2);
        QCOMPARE(ui.scope().topicFilter()->value(), QString());
    }

    // With no path selected the right panel asks to connect while disconnected and to select a topic while connected.
    void rightPanelAsksForWhatIsMissing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("disconnected");
        QTest::addColumn<QString>("connected");
        QTest::newRow("English") << "en" << "Connect to a broker to start" << "Select a topic to see its messages";
        QTest::newRow("Russian") << "ru" << "Подключитесь к брокеру, чтобы начать"
                                 << "Выберите топик, чтобы увидеть его сообщения";
    }

    void rightPanelAsksForWhatIsMissing()
    {
        QFETCH(QString, language);
        QFETCH(QString, disconnected);
        QFETCH(QString, connected);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui([&](StorageService &storage) {
            blockingWait(storage.setLocale(language));
            blockingWait(storage.saveProfile(profile));
        });
        ui.openWorkspace(profile.id);
        MqttService &service = *ui.scope().mqttService();
        // The panel's text follows the stateChanged signal alone, which is why no broker is needed
        // to switch it.
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("topicMessagesEmptyText"))), disconnected);

        emit service.stateChanged(MqttConnState::connected);
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("topicMessagesEmptyText"))), connected);
        emit service.stateChanged(MqttConnState::disconnected);
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("topicMessagesEmptyText"))), disconnected);
    }

    // Another client clears a retained topic: the tree is built anew without it, and the rows in view stay where they
    // are on screen, whether the cleared topic lay below the view, above it or in it, and also when the rebuild sorts
    // the rows in view among the others (they came in after the rest and were appended).
    void clearingARetainedTopicKeepsTheRowsInView_data()
    {
        // Each pair is an inclusive run of topic numbers, and each run is flushed at once.
        QTest::addColumn<Arrivals>("arrivals");
        QTest::addColumn<QString>("firstInView"); // empty: the top of the tree, under the root row
        QTest::addColumn<QString>("cleared");
        const Arrivals sorted{{0, 149}, {150, 299}};
        // Topics s130 to s179 arrive last, so before any rebuild they sit after s299. The rebuild
        // sorts them back between s129 and s180, and s135, the first row in view, lies in that
        // run.
        const Arrivals appended{{0, 129}, {180, 299}, {130, 179}};
        // s290 lies below the view, s009 above it, and s135 is the first row in view.
        QTest::newRow("below the view") << sorted << "s135" << "s290";
        QTest::newRow("above the view") << sorted << "s135" << "s009";
        QTest::newRow("the first row in view") << sorted << "s135" << "s135";
        QTest::newRow("rows in view sorted anew") << appended << "s135" << "s290";
        QTest::newRow("rows in view sorted anew, above") << appended << "s135" << "s009";
        // An empty firstInView leaves the list unscrolled, with its top just under the root row.
        QTest::newRow("top of the tree, rows sorted anew") << appended << "" << "s290";
    }

    void clearingARetainedTopicKeepsTheRowsInView()
    {
        QFETCH(Arrivals, arrivals);
        QFETCH(QString, firstInView);
        QFETCH(QString, cleared);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        // Each run of records goes to onMessage one by one and is then flushed once, so a run
        // lands in the tree as one batch.
        for (const auto &[first, last] : arrivals) {
            for (int i = first; i <= last; ++i) {
                auto record = std::make_shared<MqttMessageRecord>();
                // Zero-padded to three digits. For example, 9 becomes "s009" and 135 becomes
                // "s135", so text order matches number order.
                record->topic = QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0'));
                record->payload = "retained";
                record->retain = true;
                record->time = QDateTime::currentDateTime();
                ui.scope().messages()->onMessage(record);
            }
            ui.scope().messages()->flush();
        }
        // 300 topics with one message each.
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("rootRowCounts"))), QStringLiteral("300 · 300"));

        QQuickItem *list = ui.item(QStringLiteral("topicTree"));
        // The rows in view, top to bottom, each with where it is on screen.
        const auto rowsInView = [&] {
            QList<std::pair<QString, qreal>> shown;
            for (QQuickItem *row : ui.treeRows()) {
                // Each row's rectangle is mapped into the list's coordinates. A row counts as in
                // view only if it overlaps the list by more than half a pixel, so a row just
                // touching an edge is left out.
                const QRectF area = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
                if (area.bottom() > 0.5 && area.top() < list->height() - 0.5)
                    shown.append({row->property("row").value<QObject *>()->property("path").toString(), area.top()});
            }
            return shown;
        };
        if (!firstInView.isEmpty()) {
            // Finds the model row whose path is firstInView. positionViewAtIndex with
            // ListView.Beginning then makes that row the first one in view.
            const auto *rows = list->property("model").value<QAbstractItemModel *>();
            const QModelIndexList scrolledTo
                = rows->match(rows->index(0, 0), TopicTreeModel::PathRole, firstInView, 1, Qt::MatchExactly);
            QCOMPARE(scrolledTo.size(), 1);
            ui.evaluate(list,
                        QStringLiteral("positionViewAtIndex(%1, ListView.Beginning)").arg(scrolledTo.constFirst().row()));
            QTRY_COMPARE(rowsInView().value(0).first, firstInView);
        }
        // Settled before taking positions, so no pending layout or animation moves the rows
        // afterwards.
        ui.settle();
        auto before = rowsInView();
        // More than ten rows must be in view for "stays where it was" to be a real check.
        QVERIFY(before.size() > 10);

        // A retained message with an empty payload clears that retained topic, as MQTT defines.
        // The count then drops from 300 to 299.
        ui.deliver(cleared, QByteArray(), 0, true);
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("rootRowCounts"))), QStringLiteral("299 · 299"));
        ui.settle();
        // The first row in view that stays is where it was.
        before.removeIf([&](const auto &row) { return row.first == cleared; });
        const auto after = rowsInView();
        // Passes only if the same path is found at exactly the same top as before.
        QVERIFY2(after.contains(before.constFirst()),
                 qPrintable(QStringLiteral("%1 was at %2, now in view from %3 at %4")
                                .arg(before.constFirst().first)
                                .arg(before.constFirst().second)
                                .arg(after.value(0).first)
                                .arg(after.value(0).second)));
    }

    void rowsFlashForFreshMessagesUnlessTheStyleIsOff_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("flashes");
        QTest::newRow("normal") << "normal" << true;
        QTest::newRow("off") << "off" << false;
    }

    void rowsFlashForFreshMessagesUnlessTheStyleIsOff()
    {
        QFETCH(QString, style);
        QFETCH(bool, flashes);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui([&](StorageService &storage) {
            WorkspaceFixture::storing(profile)(storage);
            blockingWait(storage.setFlashStyle(style));
        });
        ui.openWorkspace(profile.id);
        ui.deliver(QStringLiteral("s/t"), "1");
        QTRY_VERIFY(ui.treeRow(QStringLiteral("s")));
        QQuickItem *row = ui.treeRow(QStringLiteral("s"));
        // Waits until the first message's flash has faded to zero, so the check below sees only
        // the new one.
        QTRY_COMPARE(row->property("flash").toReal(), 0.0);

        // One flush of a message under the collapsed parent.
        ui.deliver(QStringLiteral("s/t"), "2");
        // The second message arrives under the still-collapsed parent. After 40 ms the parent
        // row's flash is above zero only with the "normal" style.
        QTest::qWait(40);
        QCOMPARE(row->property("flash").toReal() > 0, flashes);
    }

    void keysMoveExpandAndCollapse()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        for (const char *topic : {"a/b", "a/c", "x"})
            ui.deliver(QString::fromLatin1(topic), "v");
        QTRY_COMPARE(ui.treeNames().size(), 2);
        // Gives the tree the keyboard focus so the keys below go to it and not to the search
        // field.
        ui.item(QStringLiteral("topicTree"))->forceActiveFocus();
        QQuickItem *path = ui.item(QStringLiteral("pathText"));

        // With nothing selected, Down selects the first row. Right then expands it, showing four
        // rows.
        ui.key(Qt::Key_Down);
        QTRY_COMPARE(textOf(path), QStringLiteral("a"));
        ui.key(Qt::Key_Right);
        QTRY_COMPARE(ui.treeNames().size(), 4);
        ui.key(Qt::Key_Down);
        QTRY_COMPARE(textOf(path), QStringLiteral("a/b"));
        ui.key(Qt::Key_Left); // to the parent
        QTRY_COMPARE(textOf(path), QStringLiteral("a"));
        ui.key(Qt::Key_Left); // collapses it
        QTRY_COMPARE(ui.treeNames().size(), 2);
        // End and Home go to the last and first visible rows, x and a, while "a" is collapsed.
        ui.key(Qt::Key_End);
        QTRY_COMPARE(textOf(path), QStringLiteral("x"));
        ui.key(Qt::Key_Home);
        QTRY_COMPARE(textOf(path), QStringLiteral("a"));
    }
};

// Runs the tests under a GUI application object, since each test opens the program's window.
QTEST_MAIN(WorkspaceTest)
#include "test_workspace.moc"
