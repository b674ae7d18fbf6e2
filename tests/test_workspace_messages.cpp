// The workspace's message panels in the real program's window: the latest and stream modes under a flood, the cards'
// copy and direction marks, the publish controls, and the subtree deletion against the real broker.
#include "support/mqtt_observer.h"
#include "support/contrast.h"
#include "support/quick_items.h"
#include "support/test_broker.h"
#include "support/workspace_fixture.h"
#include "app/theme_colors.h"
#include "app/window_frame_pacer.h"
#include "services/mqtt_error.h"
#include "widgets/subtree_deletion.h"

#include <QAccessible>
#include <algorithm>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>

// Q_IMPORT_QML_PLUGIN is Qt's hook for a statically linked QML plugin. It registers the plugin so
// that the QML module's types can be found when the fixture loads the program's window.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

using test_broker::closedPort;
using test_broker::profileWith;

// Returns the text of each item in the order the list holds them, so a comparison with a
// QStringList checks the order that ui.items gives as well. An empty list gives an empty
// QStringList, which lets QTRY_COMPARE keep retrying until the cards appear.
QStringList textsOf(const QList<QQuickItem *> &items)
{
    QStringList texts;
    for (const QQuickItem *item : items)
        texts.append(textOf(item));
    return texts;
}

} // namespace

// Each slot builds its own WorkspaceFixture, so no window, store or setting carries over from one
// test to the next. The broker tests put their topics under a prefix from test_broker::uniqueName
// and subscribe only below it.
class WorkspaceMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    // "two" replaces "one" rather than joining it, so the latest mode keeps one card for the whole
    // stream, not one card per topic.
    void latestModeShowsTheNewestRecordOfAnyTopic()
    {
        // The subscription "#" matches every topic, so each delivered topic reaches the store.
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        // The setup callback runs against storage before the workspace opens. It first applies the
        // plain stored profile in list view, then adds the display mode on top.
        WorkspaceFixture ui([&](StorageService &storage) {
            WorkspaceFixture::storing(profile, Settings::ViewMode::list)(storage);
            // blockingWait makes the setting saved before openWorkspace reads it; without it the
            // workspace could open in the default mode.
            blockingWait(storage.setMsgDisplayMode(QStringLiteral("latest")));
        });
        ui.openWorkspace(profile.id);
        ui.deliver(QStringLiteral("one"), "1");
        QTRY_COMPARE(textsOf(ui.items(QStringLiteral("panelTopic"))), QStringList{QStringLiteral("one")});
        ui.deliver(QStringLiteral("two"), "2", 2, true);
        QTRY_COMPARE(textsOf(ui.items(QStringLiteral("panelTopic"))), QStringList{QStringLiteral("two")});
    }

    // In the latest mode the one card is replaced in place under live traffic: after every flush it stands whole, at
    // the same place, showing the newest payload; it never slides in again. Both the panel view's card and the compact
    // card of a busy topic in the tree's right panel.
    void latestCardStaysInPlaceUnderAStream_data()
    {
        // panels picks the list view's message panels or the tree view's right panel; cardName and
        // textName are the object names of the card and of its payload text in that view.
        QTest::addColumn<bool>("panels");
        QTest::addColumn<QString>("cardName");
        QTest::addColumn<QString>("textName");
        QTest::newRow("panel view") << true << "messagePanel" << "panelText";
        QTest::newRow("tree's right panel") << false << "messageRow" << "messageRowText";
    }

    void latestCardStaysInPlaceUnderAStream()
    {
        QFETCH(bool, panels);
        QFETCH(QString, cardName);
        QFETCH(QString, textName);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui([&](StorageService &storage) {
            // The same profile is stored either way; only the view mode decides which card kind is
            // tested.
            WorkspaceFixture::storing(profile, panels ? Settings::ViewMode::list : Settings::ViewMode::tree)(storage);
            blockingWait(storage.setMsgDisplayMode(QStringLiteral("latest")));
        });
        ui.openWorkspace(profile.id);
        ui.deliver(QStringLiteral("busy"), "0");
        // In the tree view a card appears only for the selected topic, so the row has to be
        // selected before any card exists.
        if (!panels) {
            QTRY_VERIFY(ui.treeRow(QStringLiteral("busy")));
            ui.click(ui.treeRow(QStringLiteral("busy")));
        }
        QTRY_COMPARE(textsOf(ui.items(textName)), QStringList{QStringLiteral("0")});
        // settle lets the card's entrance finish, so the place recorded below is where the card
        // rests, not a point mid-slide.
        ui.settle();
        // A QPointer turns null if the card is destroyed, so a rebuilt card fails the QVERIFY2
        // below with a message instead of leaving a dangling pointer.
        const QPointer<QQuickItem> card = ui.item(cardName);
        // The card's entrance wrapper: the space the card takes on screen.
        const QPointer<QQuickItem> shown = card->parentItem()->parentItem();
        // This is the card's resting scene position; each later check must match it exactly.
        const QPointF place = card->mapToScene(QPointF());

        // Of the twelve arrivals, i = 3, 6, 9 and 12 go to "other" and the rest to "busy". The
        // panel view's latest card shows both topics, while the tree's card, bound to "busy",
        // skips the "other" ones.
        for (int i = 1; i <= 12; ++i) {
            const QString payload = QString::number(i);
            ui.deliver(i % 3 ? QStringLiteral("busy") : QStringLiteral("other"), payload.toLatin1());
            if (i % 3 == 0 && !panels)
                continue; // another topic: the selected topic's card does not change
            // Waiting for this payload's text means that the flush carrying it has run; only then
            // are the card's place and size meaningful.
            QTRY_COMPARE(textsOf(ui.items(textName)), QStringList{payload});
            // Twice within the 100 ms until the next flush: right after the change and half-way.
            for (int look = 0; look < 2; ++look) {
                const QList<QQuickItem *> cards = ui.items(cardName);
                // Exactly one card of this name must exist; a second one would mean that a new
                // card was sliding in beside the old one.
                QCOMPARE(cards.size(), 1);
                QVERIFY2(card && shown && cards.constFirst() == card, "the card was made anew");
                // The wrapper's height equals the card's only when the entrance is complete; a
                // card part-way through would take less space than its own height.
                QCOMPARE(shown->height(), card->height());
                QCOMPARE(card->mapToScene(QPointF()), place);
                QTest::qWait(50);
            }
        }
    }

    // An arrival is applied while the window prepares its next frame, not on a timer between frames, and is shown.
    void anArrivalIsAppliedInTheWindowsNextFrame()
    {
        // The list view is used, so the arrival shows as a panel with a panelTopic.
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile, Settings::ViewMode::list));
        ui.openWorkspace(profile.id);
        ui.settle();
        // The store is fed directly below, so neither the broker nor the fixture's deliver can
        // trigger a flush of their own.
        MessagesNotifier &store = *ui.scope().messages();
        // inFrame is true only while the frame pacer's frameStarting handlers run. flushesInFrame
        // records, for each change the store emits, whether it happened inside that window.
        bool inFrame = false;
        QList<bool> flushesInFrame;
        // watching is the context object for the three connections. Locals are destroyed in
        // reverse order, so it goes first and cuts the lambdas off before inFrame and
        // flushesInFrame are gone.
        QObject watching;
        // The pacer is parented to the window, which owns and deletes it.
        auto *pacer = new WindowFramePacer(*ui.window(), ui.window());
        // Signals reach their slots in the order they were connected. The setter is therefore
        // connected before setFramePacer and the reset after it, so that anything the store
        // attaches to frameStarting runs while inFrame is true.
        connect(pacer, &FramePacer::frameStarting, &watching, [&] { inFrame = true; });
        store.setFramePacer(pacer);
        connect(pacer, &FramePacer::frameStarting, &watching, [&] { inFrame = false; });
        connect(&store, &MessagesNotifier::changed, &watching, [&] { flushesInFrame.append(inFrame); });

        // The record is built by hand and given straight to onMessage. A flush can then only come
        // from the store's own scheduling.
        auto record = std::make_shared<MqttMessageRecord>();
        record->topic = QStringLiteral("sensor");
        record->payload = "21.5";
        record->time = QDateTime::currentDateTime();
        store.onMessage(record);
        QTRY_VERIFY(textsOf(ui.items(QStringLiteral("panelTopic"))).contains(QStringLiteral("sensor")));
        // A single entry, true, means that the record was applied in exactly one flush and that
        // this flush ran inside a frame; a timer-driven flush would have recorded false.
        QCOMPARE(flushesInFrame, QList<bool>{true});
    }

    // Under a flood the stream stays at its top: the newest card is the first in view, shown whole, whether the
    // arrivals came one by one (and slid in) or as a burst.
    void theStreamShowsItsNewestCardsUnderAFlood()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile, Settings::ViewMode::list));
        ui.openWorkspace(profile.id);
        int sent = 0;
        // Even waves send 2 records and odd waves send 30, so 10·2 + 10·30 = 320 records arrive in
        // all. sent ends at 320, and the newest topic is "flood/319".
        for (int wave = 0; wave < 20; ++wave) {
            for (int i = 0; i < (wave % 2 ? 30 : 2); ++i) {
                auto record = std::make_shared<MqttMessageRecord>();
                record->topic = QStringLiteral("flood/%1").arg(sent++);
                record->payload = "reading";
                record->time = QDateTime::currentDateTime();
                ui.scope().messages()->onMessage(record);
            }
            // The forced flush applies each wave as one batch, so the 30-record waves land as
            // bursts and the 2-record waves as small steps. The 40 ms pause lets the small steps
            // start sliding in.
            ui.scope().messages()->flush();
            QTest::qWait(40);
        }
        ui.settle();
        QQuickItem *list = ui.item(QStringLiteral("messageList"));
        QList<QQuickItem *> inView;
        // Delegates can exist outside the visible area, so only cards whose rectangle overlaps the
        // list's height between 0 and its bottom count as in view.
        for (QQuickItem *card : ui.items(QStringLiteral("messagePanel"), list)) {
            const QRectF area = card->mapRectToItem(list, QRectF(0, 0, card->width(), card->height()));
            if (area.bottom() > 0 && area.top() < list->height())
                inView.append(card);
        }
        // ui.items gives no visual order, so the visible cards are sorted by their y in the list
        // to find the top one.
        std::sort(inView.begin(), inView.end(), [list](QQuickItem *a, QQuickItem *b) {
            return a->mapToItem(list, QPointF()).y() < b->mapToItem(list, QPointF()).y();
        });
        QVERIFY(!inView.isEmpty());
        QCOMPARE(textsOf(ui.items(QStringLiteral("panelTopic"), inView.constFirst())),
                 QStringList{QStringLiteral("flood/%1").arg(sent - 1)});
        // The entrance wrapper's progress of 1.0 means that the top card has finished sliding in
        // and is shown whole.
        QCOMPARE(inView.constFirst()->parentItem()->parentItem()->property("progress").toDouble(), 1.0);
    }

    // While the pointer is over the stream (or a card has focus) the cards hold still under a flood, and a chip counts
    // what arrived; the chip, clicked or pressed, brings the newest cards back; leaving the stream resumes it.
    void streamHoldsStillUnderThePointer()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile, Settings::ViewMode::list));
        ui.openWorkspace(profile.id);
        int sent = 0;
        // Each call delivers count records on fresh topics m/0, m/1, …, so the topmost card's
        // topic shows how far the stream has advanced.
        const auto send = [&](int count) {
            for (int i = 0; i < count; ++i)
                ui.deliver(QStringLiteral("m/%1").arg(sent++), "v");
        };
        // Sorts the stream's cards by scene y and returns the topic of the topmost one, or an
        // empty string when there are no cards.
        const auto firstTopic = [&] {
            QList<QQuickItem *> cards
                = ui.items(QStringLiteral("messagePanel"), ui.item(QStringLiteral("messageList")));
            std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) {
                return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
            });
            return cards.isEmpty() ? QString() : textOf(ui.item(QStringLiteral("panelTopic"), cards.constFirst()));
        };
        // Returns an empty string when no chip exists, so the QCOMPARE against QString() checks
        // that the chip is absent.
        const auto chipText = [&] {
            const QList<QQuickItem *> chips = ui.items(QStringLiteral("newMessagesChip"));
            return chips.isEmpty() ? QString() : chips.constFirst()->property("text").toString();
        };
        send(3);
        QTRY_COMPARE(firstTopic(), QStringLiteral("m/2"));
        ui.settle();
        // While the stream follows the newest cards, there is no chip at all.
        QCOMPARE(chipText(), QString());

        // The pointer over a button of a card.
        QQuickItem *list = ui.item(QStringLiteral("messageList"));
        QQuickItem *button = ui.item(QStringLiteral("copyValueButton"), list);
        // The pointer rests on the middle of a card's copy button, inside the stream but not
        // pressing anything.
        QTest::mouseMove(ui.window(), button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        send(1);
        QTRY_COMPARE(chipText(), QStringLiteral("1 new"));
        send(4);
        // One plus four arrivals while held give "5 new", and the top card is still m/2.
        QTRY_COMPARE(chipText(), QStringLiteral("5 new"));
        QCOMPARE(firstTopic(), QStringLiteral("m/2"));
        QQuickItem *chip = ui.item(QStringLiteral("newMessagesChip"));
        // The chip can be reached with Tab.
        QCOMPARE(chip->property("activeFocusOnTab").toBool(), true);
        // Accessibility has to be switched on before queryAccessibleInterface is asked for the
        // chip's interface.
        QAccessible::setActive(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(chip);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        // Screen readers get the chip's visible count as its name.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("5 new"));

        ui.click(chip);
        // Eight records have been sent (m/0 to m/7), so the click brings m/7 to the top.
        QTRY_COMPARE(firstTopic(), QStringLiteral("m/7"));
        QCOMPARE(chipText(), QString());
        // The click leaves focus on neither the list nor the chip. The hold that follows therefore
        // comes from the pointer alone.
        QVERIFY(!list->hasActiveFocus() && !chip->hasActiveFocus());
        // Still over the stream: it holds again, at the newest.
        send(2);
        // m/8 and m/9 arrive while the pointer is still over the stream.
        QTRY_COMPARE(chipText(), QStringLiteral("2 new"));
        QCOMPARE(firstTopic(), QStringLiteral("m/7"));
        ui.item(QStringLiteral("newMessagesChip"))->forceActiveFocus();
        // Return on the focused chip acts like the click and brings m/9 to the top.
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(firstTopic(), QStringLiteral("m/9"));
        // The keyboard went on to the stream, which holds while it has focus, wherever the pointer is.
        QVERIFY(list->hasActiveFocus());
        // The pointer moves onto the toolbar, off the stream. The list still has focus, so m/10
        // must still only raise the chip.
        QTest::mouseMove(ui.window(), ui.item(QStringLiteral("messagesToolbar"))->mapToScene(QPointF(2, 2)).toPoint());
        send(1);
        QTRY_COMPARE(chipText(), QStringLiteral("1 new"));

        // Focus and pointer elsewhere: the stream follows the newest again.
        ui.item(QStringLiteral("searchField"))->forceActiveFocus();
        // Moving focus to the search field, with the pointer already off the stream, releases the
        // hold and shows m/10.
        QTRY_COMPARE(firstTopic(), QStringLiteral("m/10"));
        send(1);
        QTRY_COMPARE(firstTopic(), QStringLiteral("m/11"));
        // Following the newest again, m/11 goes straight to the top without any chip.
        QCOMPARE(chipText(), QString());
    }

    // The search field's text filters the stream by topic as it filters the tree.
    void searchFiltersTheStream()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile, Settings::ViewMode::list));
        ui.openWorkspace(profile.id);
        for (const char *topic : {"home/Temp", "home/light", "attempt"})
            ui.deliver(QString::fromLatin1(topic), "v");
        QTRY_COMPARE(ui.items(QStringLiteral("messagePanel")).size(), 3);
        // "TEMP" matches "home/Temp" and "attempt" regardless of case but not "home/light". The
        // newest match comes first, so "attempt", delivered last, leads.
        ui.typeInto(ui.item(QStringLiteral("searchField")), QStringLiteral("TEMP"));
        QTRY_COMPARE(textsOf(ui.items(QStringLiteral("panelTopic"))),
                     (QStringList{QStringLiteral("attempt"), QStringLiteral("home/Temp")}));
        ui.typeInto(ui.item(QStringLiteral("searchField")), QStringLiteral("cellar"));
        // A filter that matches no topic shows the empty-state text instead of a blank list.
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("messageListEmptyText"))), QStringLiteral("Nothing found"));
    }

    void cardsCopyAndMarkTheirDirection()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui([&](StorageService &storage) {
            WorkspaceFixture::storing(profile, Settings::ViewMode::list)(storage);
            // With the json display format, copying a card's value gives the indented form, which
            // the clipboard check at the end relies on.
            blockingWait(storage.setDisplayFormat(QStringLiteral("json")));
        });
        ui.openWorkspace(profile.id);
        // The object has "b" before "a". A formatter going through QJsonObject would sort the
        // keys, so the expected copy checks that member order is kept.
        ui.deliver(QStringLiteral("in/t"), "{\"b\":1,\"a\":[true]}");
        ui.deliver(QStringLiteral("out/t"), "", 0, false, true); // an empty payload removes the topic: nothing
        ui.deliver(QStringLiteral("out/t"), "sent", 0, false, true);
        // Newest first: the outgoing card comes above the incoming one.
        QTRY_COMPARE(textsOf(ui.items(QStringLiteral("panelTopic"))),
                     (QStringList{QStringLiteral("out/t"), QStringLiteral("in/t")}));
        ui.settle();
        const QList<QQuickItem *> cards = ui.items(QStringLiteral("messagePanel"));
        QCOMPARE(ui.items(QStringLiteral("outgoingIcon"), cards[0]).size(), 1);
        QCOMPARE(ui.items(QStringLiteral("incomingIcon"), cards[1]).size(), 1);
        // Only the outgoing card glows; the incoming one holds no glow layers it never shows.
        const auto layersOf = [](QQuickItem *card) {
            const QList<QQuickItem *> glows = itemsUnder(card, QStringLiteral("cardGlow"));
            if (glows.size() != 1)
                return -1;
            const QList<QQuickItem *> layers = glows[0]->childItems();
            return int(std::count_if(layers.begin(), layers.end(),
                [](const QQuickItem *layer) { return layer->inherits("QQuickRectangle"); }));
        };
        QVERIFY(layersOf(cards[0]) > 0);
        QCOMPARE(layersOf(cards[1]), 0);

        ui.click(ui.item(QStringLiteral("copyPathButton"), cards[1]));
        // The path button copies the topic itself and confirms with a notice.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("in/t"));
        QCOMPARE(ui.waitForNotice(QStringLiteral("Copied")), QStringLiteral("Copied"));
        ui.click(ui.item(QStringLiteral("copyValueButton"), cards[1]));
        // The copied value is the two-space indented JSON with "b" still first, the same as the
        // json display shows.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("{\n  \"b\": 1,\n  \"a\": [\n    true\n  ]\n}"));
    }

    // -- the publish controls --

    void publishControlsNeedAConnection()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        // The profile is stored with the default view, where the publish card is present.
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        // Before any connection state arrives, publishing is disabled.
        QVERIFY(!ui.item(QStringLiteral("publishCardButton"))->isEnabled());
        for (MqttConnState state : {MqttConnState::connecting, MqttConnState::connected, MqttConnState::faulted}) {
            // Emitting stateChanged on the service simulates each state without a broker. Only
            // connected enables the button, and faulted disables it again.
            emit ui.scope().mqttService()->stateChanged(state);
            QTRY_COMPARE(ui.item(QStringLiteral("publishCardButton"))->isEnabled(), state == MqttConnState::connected);
        }
        // After the switch to the other view, the publish bar's button reads the same last state,
        // faulted, and is disabled.
        ui.click(QStringLiteral("viewModeButton"));
        QTRY_VERIFY(!ui.items(QStringLiteral("publishButton")).isEmpty());
        QVERIFY(!ui.item(QStringLiteral("publishButton"))->isEnabled());
    }

    // The publish card's payload frame stands out against the card by at least 3:1 in both themes.
    void publishCardPayloadFrameStandsOut_data() { addThemeRows(); }

    void publishCardPayloadFrameStandsOut()
    {
        QFETCH(QString, theme);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {});
        WorkspaceFixture ui([&](StorageService &storage) {
            WorkspaceFixture::storing(profile)(storage);
            // addThemeRows supplies the theme column, and the theme is saved before the window
            // opens so that it is drawn in that theme from the start.
            blockingWait(storage.setThemeMode(theme));
        });
        ui.openWorkspace(profile.id);
        const QColor card = colorOf(ui.item(QStringLiteral("publishCard")));
        // The field's background item draws the frame whose border is measured.
        auto *frame = ui.item(QStringLiteral("publishCardPayloadField"))->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        // lowContrast returns an empty string when the frame passes and a description otherwise,
        // which becomes the failure text.
        const QString low = lowContrast(QStringLiteral("frame"), borderColorOf(frame), card);
        QVERIFY2(low.isEmpty(), qPrintable(low));
    }

    // The publish card's button stretches across the card; its icon and label stand together in its middle.
    void publishCardButtonCentresItsLabel()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        QQuickItem *button = ui.item(QStringLiteral("publishCardButton"));
        QList<QQuickItem *> shown; // the icon and the label
        // Only visible text items count: one draws the icon and one the label, so exactly two are
        // expected.
        for (QQuickItem *item : itemsUnder(button, {}))
            if (item->inherits("QQuickText") && isShown(item))
                shown.append(item);
        QCOMPARE(shown.size(), 2);
        QRectF content;
        for (QQuickItem *item : shown)
            content |= item->mapRectToItem(button, QRectF(QPointF(), QSizeF(item->implicitWidth(), item->height())));
        // A button more than twice as wide as its content shows that the button fills the card
        // rather than hugging its label.
        QVERIFY(button->width() > content.width() * 2);
        // A content centre within 1 px of the button's middle means that the icon and label stand
        // together in the middle.
        QVERIFY2(std::abs(content.center().x() - button->width() / 2) <= 1,
                 qPrintable(QStringLiteral("icon and label span %1 to %2 in a button %3 wide")
                                .arg(content.left()).arg(content.right()).arg(button->width())));
    }

    // A hex dump in the tree's 480 wide right panel keeps its lines whole and scrolls sideways; raw text still
    // wraps to the card.
    void hexDumpLinesNeverWrapInTheRightPanel_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("wraps"); // and otherwise scrolls sideways
        // The binary format shows a hex dump, whose lines have to stay whole; raw text wraps.
        QTest::newRow("binary") << "binary" << false;
        QTest::newRow("raw") << "raw" << true;
    }

    void hexDumpLinesNeverWrapInTheRightPanel()
    {
        QFETCH(QString, format);
        QFETCH(bool, wraps);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui([&](StorageService &storage) {
            WorkspaceFixture::storing(profile)(storage);
            blockingWait(storage.setDisplayFormat(format));
        });
        ui.openWorkspace(profile.id);
        // 100 bytes are wider than the 480 wide panel both as a single line of text and as dump
        // lines.
        ui.deliver(QStringLiteral("dump"), QByteArray(100, 'z')); // wider than the card as one line or as a dump
        QTRY_VERIFY(ui.treeRow(QStringLiteral("dump")));
        ui.click(ui.treeRow(QStringLiteral("dump")));
        QTRY_COMPARE(ui.items(QStringLiteral("messageRowText")).size(), 1);
        ui.settle();
        QQuickItem *text = ui.item(QStringLiteral("messageRowText"));
        QQuickItem *card = ui.item(QStringLiteral("messageRow"));
        QVERIFY(ui.item(QStringLiteral("rightPanel"))->width() <= 480);
        // written is the number of lines the text holds on its own, one more than its count of new
        // lines.
        const int written = int(textOf(text).count(QLatin1Char('\n'))) + 1;
        // A lineCount above written means that the layout broke lines; that must happen only for
        // raw text.
        QCOMPARE(text->property("lineCount").toInt() > written, wraps);
        QCOMPARE(text->property("lineCount").toInt() >= written, true);
        // An unwrapped dump is laid out wider than its card, which is what makes sideways
        // scrolling necessary.
        QCOMPARE(text->width() > card->width(), !wraps);
        QQuickItem *bar = ui.items(QStringLiteral("payloadScrollBar"), card).value(0);
        // value(0) gives null when the card has no scroll bar, so raw text passes with no bar at
        // all. A policy of 2 is Qt.ScrollBarAlwaysOn.
        QCOMPARE(bar && bar->property("policy").toInt() == 2, !wraps); // always on while the dump is wider
    }

    // The payload on a message card can be selected with the mouse, and not edited: on the panel view's card and on
    // the compact card of the tree's right panel.
    void cardPayloadsAreSelectable_data()
    {
        QTest::addColumn<bool>("panels");
        QTest::addColumn<QString>("textName");
        QTest::newRow("panel view") << true << "panelText";
        QTest::newRow("tree's right panel") << false << "messageRowText";
    }

    void cardPayloadsAreSelectable()
    {
        QFETCH(bool, panels);
        QFETCH(QString, textName);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(
            WorkspaceFixture::storing(profile, panels ? Settings::ViewMode::list : Settings::ViewMode::tree));
        ui.openWorkspace(profile.id);
        ui.deliver(QStringLiteral("t"), "alpha beta");
        if (!panels) {
            QTRY_VERIFY(ui.treeRow(QStringLiteral("t")));
            ui.click(ui.treeRow(QStringLiteral("t")));
        }
        QTRY_COMPARE(ui.items(textName).size(), 1);
        ui.settle();
        QQuickItem *text = ui.item(textName);
        // readOnly is what keeps the payload from being edited while still allowing selection.
        QVERIFY(text->property("readOnly").toBool());
        // A double click near the text's top left corner selects the word under it, "alpha".
        QTest::mouseDClick(ui.window(), Qt::LeftButton, Qt::NoModifier, text->mapToScene(QPointF(4, 4)).toPoint());
        QTRY_COMPARE(text->property("selectedText").toString(), QStringLiteral("alpha"));
        // Typing over the selection must leave the text unchanged, not replace "alpha" with "x".
        ui.type(QStringLiteral("x"));
        QCOMPARE(textOf(text), QStringLiteral("alpha beta"));
    }

    // Ctrl+Enter in the payload publishes what the bar or the card holds, as its button does, and types no new line.
    // The bar's topic and payload keep their names above them once they hold text.
    void ctrlEnterPublishesFromThePayload_data()
    {
        QTest::addColumn<bool>("panels");
        QTest::addColumn<QString>("topicName");
        QTest::addColumn<QString>("payloadName");
        QTest::newRow("publish bar") << true << "publishTopicField" << "publishPayloadField";
        QTest::newRow("publish card") << false << "publishCardTopicField" << "publishCardPayloadField";
    }

    void ctrlEnterPublishesFromThePayload()
    {
        QFETCH(bool, panels);
        QFETCH(QString, topicName);
        QFETCH(QString, payloadName);
        const QString topic = test_broker::uniqueName(QStringLiteral("keys/"));
        // A real broker is used, with no subscriptions, so the record checked below can only come
        // from the local publish and not from a broker echo.
        const ConnectionProfile profile = profileWith(QStringLiteral("Broker"), {}, test_broker::tcpPort());
        WorkspaceFixture ui(
            WorkspaceFixture::storing(profile, panels ? Settings::ViewMode::list : Settings::ViewMode::tree));
        ui.connectFromHome(QStringLiteral("Broker"));
        QTRY_VERIFY(ui.scope().connState()->connected());
        if (panels) {
            // The field names are hidden while the bar's fields are empty and appear once they
            // hold text.
            QVERIFY(ui.items(QStringLiteral("publishTopicLabel")).isEmpty());
            QVERIFY(ui.items(QStringLiteral("publishPayloadFieldLabel")).isEmpty());
        }
        QQuickItem *payload = ui.item(payloadName);
        ui.typeInto(ui.item(topicName), topic);
        ui.typeInto(payload, QStringLiteral("p"));
        if (panels) {
            QCOMPARE(textOf(ui.item(QStringLiteral("publishTopicLabel"))), QStringLiteral("Topic"));
            QCOMPARE(textOf(ui.item(QStringLiteral("publishPayloadFieldLabel"))), QStringLiteral("Payload"));
        }
        // Control+Return in the payload publishes as the button does.
        ui.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!ui.scope().messages()->value()->records->empty());
        // The front record is the newest, which should be the one just published.
        const auto record = ui.scope().messages()->value()->records->front();
        QCOMPARE(record->topic, topic);
        QCOMPARE(record->payload, QByteArray("p"));
        QVERIFY(record->outgoing);
        // The payload still reads "p": no new line was typed, and the field is not cleared after
        // publishing.
        QCOMPARE(textOf(payload), QStringLiteral("p"));
    }

    void beautifyKeepsMemberOrder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // "b" stays before "a", and the empty array is kept on one line.
        QTest::newRow("object") << R"({"b":1,"a":[]})" << "{\n  \"b\": 1,\n  \"a\": []\n}";
        // Text that is not JSON is left as it was.
        QTest::newRow("not json") << "abc" << "abc";
    }

    void beautifyKeepsMemberOrder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile, Settings::ViewMode::list));
        ui.openWorkspace(profile.id);
        QQuickItem *payload = ui.item(QStringLiteral("publishPayloadField"));
        ui.typeInto(payload, typed);
        ui.click(QStringLiteral("publishBeautifyButton"));
        QTRY_COMPARE(textOf(payload), shown);
    }

    void cardTopicFollowsTheSelection()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        for (const char *topic : {"a/b", "x"})
            ui.deliver(QString::fromLatin1(topic), "v");
        // Clicking "a" opens it, so its child row "a/b" appears.
        QTRY_VERIFY(ui.treeRow(QStringLiteral("a")));
        ui.click(ui.treeRow(QStringLiteral("a")));
        QTRY_VERIFY(ui.treeRow(QStringLiteral("a/b")));
        // settle lets the opened rows stop moving before the click lands on "a/b".
        ui.settle();
        ui.click(ui.treeRow(QStringLiteral("a/b")));
        QQuickItem *topic = ui.item(QStringLiteral("publishCardTopicField"));
        QTRY_COMPARE(textOf(topic), QStringLiteral("a/b"));

        // Once the user edits the topic, new messages on the selected or any other topic must not
        // overwrite the edit.
        ui.typeInto(topic, QStringLiteral("a/c"));
        ui.deliver(QStringLiteral("a/b"), "w");
        ui.deliver(QStringLiteral("x"), "w");
        // The wait gives any wrongly triggered update time to land; without it the check below
        // would pass before anything could have happened.
        QTest::qWait(50);
        QCOMPARE(textOf(topic), QStringLiteral("a/c"));

        // A new selection replaces the typed topic with the newly selected path.
        ui.click(ui.treeRow(QStringLiteral("x")));
        QTRY_COMPARE(textOf(topic), QStringLiteral("x"));
    }

    // -- against the broker --

    void aFailedPublishStopsTheDeletionAndLeavesTheStore()
    {
        // The service and the store are used without a window; deletion is wired to them by hand
        // below.
        MqttService service;
        MessagesNotifier store;
        // Two records are stored, "a" and its child "a/b", both retained. flush applies them so
        // that topicsUnder sees them.
        for (const char *topic : {"a", "a/b"})
            store.onMessage(std::make_shared<MqttMessageRecord>(
                MqttMessageRecord{QString::fromLatin1(topic), "v", 0, true, QDateTime::currentDateTime(), false}));
        store.flush();
        // A refused connect keeps its client, which is not connected: every publish throws.
        try {
            // closedPort has no broker listening, so the connect must throw MqttError; reaching
            // QFAIL means that it did not.
            blockingWait(service.connect(test_broker::profileFor(closedPort()), std::nullopt));
            QFAIL("the connect did not fail");
        } catch (const MqttError &) {
        }
        SubtreeDeletion deletion;
        // The deletion gets its store and service through properties, as a QML binding would set
        // them.
        deletion.setProperty("messages", QVariant::fromValue(&store));
        deletion.setProperty("service", QVariant::fromValue(&service));
        QSignalSpy started(&deletion, &SubtreeDeletion::started);
        QSignalSpy failed(&deletion, &SubtreeDeletion::failed);
        QSignalSpy finished(&deletion, &SubtreeDeletion::finished);

        // run starts the deletion, and the first publish fails: one started, one failed with a
        // message, and no finished.
        deletion.run(QStringLiteral("a"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(finished.size(), 0);
        // A failed publish leaves the store untouched, so both "a" and "a/b" are still listed
        // under "a".
        QCOMPARE(store.topicsUnder(QStringLiteral("a")), (QStringList{QStringLiteral("a"), QStringLiteral("a/b")}));
    }

    void publishSendsTrimmedTopicAndReportsFailures()
    {
        const QString prefix = test_broker::uniqueName(QStringLiteral("ws"));
        const ConnectionProfile profile
            = profileWith(QStringLiteral("Broker"), {prefix + QStringLiteral("/#")}, test_broker::tcpPort());
        WorkspaceFixture ui(WorkspaceFixture::storing(profile, Settings::ViewMode::list));
        ui.connectFromHome(QStringLiteral("Broker"));
        QTRY_VERIFY(ui.scope().connState()->connected());
        QTRY_VERIFY(ui.item(QStringLiteral("publishButton"))->isEnabled());

        // Spaces around the topic are trimmed before publishing.
        ui.typeInto(ui.item(QStringLiteral("publishTopicField")), QStringLiteral("  ") + prefix + QStringLiteral("/t "));
        ui.typeInto(ui.item(QStringLiteral("publishPayloadField")), QStringLiteral(" p "));
        ui.click(QStringLiteral("publishButton"));
        QTRY_COMPARE(ui.items(QStringLiteral("outgoingIcon")).size(), 1);
        const auto state = ui.scope().messages()->value();
        QCOMPARE(state->records->front()->topic, prefix + QStringLiteral("/t"));
        // The payload keeps its surrounding spaces exactly as typed.
        QCOMPARE(state->records->front()->payload, QByteArray(" p "));

        // "a/#" holds a wildcard, which MQTT does not allow in a publish topic, so this publish
        // fails.
        ui.typeInto(ui.item(QStringLiteral("publishTopicField")), QStringLiteral("a/#"));
        ui.click(QStringLiteral("publishButton"));
        // The notice prefix "Publish failed: " is 16 characters long, so a longer notice carries a
        // reason after it.
        QVERIFY(ui.waitForNotice(QStringLiteral("Publish failed: ")).size() > 16);
        // After a failure, both fields keep what the user typed so that it can be corrected.
        QCOMPARE(textOf(ui.item(QStringLiteral("publishTopicField"))), QStringLiteral("a/#"));
        QCOMPARE(textOf(ui.item(QStringLiteral("publishPayloadField"))), QStringLiteral(" p "));
    }

    void deletingASubtreeClearsExactlyItsRetainedTopics_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("deleted"); // the path deleted, below the prefix
        QTest::addColumn<QString>("notice");  // the notice once it is deleted
        QTest::addColumn<QStringList>("left"); // the retained topics left, below the prefix
        // Deleting "a" removes "a" and "a/b" but keeps "ab": a subtree is matched by topic levels,
        // not by a shared string prefix.
        QTest::newRow("confirmed") << true << "a" << "Deleted 2 topics" << QStringList{"ab"};
        // Deleting a leaf removes only that topic, and the notice uses the singular.
        QTest::newRow("confirmed, one topic") << true << "a/b" << "Deleted 1 topic" << QStringList{"a", "ab"};
        QTest::newRow("cancelled") << false << "a" << "" << QStringList{"a", "a/b", "ab"};
    }

    void deletingASubtreeClearsExactlyItsRetainedTopics()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, deleted);
        QFETCH(QString, notice);
        QFETCH(QStringList, left);
        const int port = test_broker::tcpPort();
        const QString prefix = test_broker::uniqueName(QStringLiteral("ws"));
        const auto topic = [&](const char *rest) { return prefix + QLatin1Char('/') + QLatin1String(rest); };
        {
            // The seeder publishes three retained messages and is destroyed at the end of the
            // block, before the workspace connects. Its messages then reach the workspace only as
            // the broker's retained ones.
            MqttObserver seeder(port);
            for (const char *rest : {"a", "a/b", "ab"})
                seeder.publish(topic(rest), "kept", 1, true);
        }
        const ConnectionProfile profile = profileWith(QStringLiteral("Broker"), {prefix + QStringLiteral("/#")}, port);
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.connectFromHome(QStringLiteral("Broker"));
        // All three retained topics have to be in the store before the tree is walked.
        QTRY_COMPARE(ui.scope().messages()->topicsUnder(prefix).size(), 3);

        // The tree opens one level per click: the prefix, then "a", then "a/b" for the leaf row.
        QTRY_VERIFY(ui.treeRow(prefix));
        ui.click(ui.treeRow(prefix));
        QTRY_VERIFY(ui.treeRow(topic("a")));
        ui.settle();
        ui.click(ui.treeRow(topic("a")));
        if (deleted == QLatin1String("a/b")) {
            QTRY_VERIFY(ui.treeRow(topic("a/b")));
            ui.settle();
            ui.click(ui.treeRow(topic("a/b")));
        }
        const QString path = prefix + QLatin1Char('/') + deleted;
        // The path display confirms which topic the delete button will act on.
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("pathText"))), path);

        // An enabled delete button is drawn fully opaque; after the deletion it is compared with
        // the disabled alpha.
        QCOMPARE(controlColorsOf(ui.item(QStringLiteral("deleteTopicButton"))).second.alphaF(), 1.0);
        ui.click(QStringLiteral("deleteTopicButton"));
        QTRY_VERIFY(!ui.items(QStringLiteral("confirmYes")).isEmpty());
        ui.settle(); // the dialog's opening transition
        // A destructive question, in the error colours over the theme's scrim.
        const ThemeColors &colors = *ui.scope().colors();
        // The confirm button uses the theme's error and onError colours, marking the action as
        // destructive.
        QCOMPARE(controlColorsOf(ui.item(QStringLiteral("confirmYes"))), std::pair(colors.error(), colors.onError()));
        const QColor scrim = colorOf(ui.item(QStringLiteral("dialogScrim")));
        QCOMPARE(scrim.rgb(), colors.scrim().rgb());
        // The scrim's alpha is compared as a rounded percentage, 0.32 → 32, so float rounding
        // cannot fail the test.
        QCOMPARE(qRound(scrim.alphaF() * 100), 32);
        QCOMPARE(textOf(ui.item(QStringLiteral("confirmText"))),
                 QStringLiteral("Delete ") + path
                     + QStringLiteral(" and all subtopics? This publishes an empty retained message to every affected "
                                      "topic."));
        ui.click(confirm ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"));
        // The dialog closes on either answer.
        QTRY_VERIFY(ui.items(QStringLiteral("confirmYes")).isEmpty());

        QStringList expected;
        for (const QString &rest : std::as_const(left))
            expected.append(prefix + QLatin1Char('/') + rest);
        if (confirm) {
            // waitForNotice returns the full notice, which must match the row's count wording.
            QCOMPARE(ui.waitForNotice(QStringLiteral("Deleted")), notice);
            QStringList remaining = ui.scope().messages()->topicsUnder(prefix);
            remaining.sort();
            QCOMPARE(remaining, expected);
            // With the selection deleted, the path display falls back to its "Path" placeholder.
            QCOMPARE(textOf(ui.item(QStringLiteral("pathText"))), QStringLiteral("Path"));
            // With no path, Copy and Delete are disabled and look it.
            for (const char *name : {"copyPathButton", "deleteTopicButton"}) {
                QQuickItem *button = ui.item(QLatin1String(name));
                QVERIFY(!button->isEnabled());
                // Disabled buttons draw their content at 38 % alpha, against 100 % when enabled.
                QCOMPARE(qRound(controlColorsOf(button).second.alphaF() * 100), 38);
            }
        } else {
            // After a cancel, the wait gives any wrongly started deletion time to take effect
            // before the count is checked.
            QTest::qWait(100);
            QCOMPARE(ui.scope().messages()->topicsUnder(prefix).size(), 3);
        }

        // A fresh subscriber sees the retained messages that are left; the marker comes after them.
        MqttObserver fresh(port);
        fresh.subscribe(prefix + QStringLiteral("/#"), 1);
        // The marker is not retained. Its arrival shows that the retained messages sent on
        // subscription have all been received.
        fresh.publish(topic("marker"), "m", 1, false);
        QTRY_VERIFY(!fresh.receivedOn(topic("marker")).isEmpty());
        QStringList retained;
        for (const MqttObserver::Message &message : fresh.received()) {
            // Only retained messages with a payload count: the marker is not retained, and an
            // empty retained message marks a deleted topic.
            if (message.retain && !message.payload.isEmpty())
                retained.append(message.topic);
        }
        retained.sort();
        QCOMPARE(retained, expected);
    }
};

QTEST_MAIN(WorkspaceMessagesTest)
#include "test_workspace_messages.moc"
