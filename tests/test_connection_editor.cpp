// The connection editor in the real program's window: validation on save, what is stored and how, the subscription
// list, the password (also when the keyring is locked), keyboard order and accessibility.
#include "support/keyring_lock.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>

// Links in the statically built TorvikPlugin QML module so the screens the fixture loads can
// resolve its types.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// The id of the stored profile; the password is written and read back under this same key.
const QString kExistingId = QStringLiteral("existing");

// Built once, on the first call, by the immediately invoked lambda and then shared by every test,
// so its JSON can serve as the reference a stored profile is compared against.
const ConnectionProfile &existing()
{
    static const ConnectionProfile profile = [] {
        // Starts from the blank profile and overrides only the name, the client id and one
        // subscription, keep/# at QoS 1; every other field keeps the blank value.
        ConnectionProfile p = ConnectionProfile::blank().copyWith({.name = QStringLiteral("Existing"),
            .clientId = QStringLiteral("existing-client"),
            .subscriptions
            = std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("keep/#"), 1}})});
        // The id is not among the copyWith fields here, so it is set directly on the copy.
        p.id = kExistingId;
        return p;
    }();
    return profile;
}

// The window with one stored profile (and its password, when given), the editor open on it.
ScreenFixture::Prepare storingExisting(const QString &password = {}, const QString &language = {})
{
    // Captures by value because the returned lambda outlives this call and its arguments.
    return [password, language](TempStorage &storage) {
        // Each write is waited on with blockingWait, so it has finished when the lambda returns.
        blockingWait(storage->saveProfile(existing()));
        // An empty password or language means nothing is written for it.
        if (!password.isEmpty())
            blockingWait(storage->writePassword(kExistingId, password));
        if (!language.isEmpty())
            blockingWait(storage->setLocale(language));
    };
}

// Opens the editor from a card button of a stored profile and reports whether it got there.
bool openEditor(ScreenFixture &ui, const QString &cardButton)
{
    ui.click(cardButton);
    // Reaching the edit screen is not enough here: the test also waits until the screen's loaded
    // property is true before any field is read.
    return ui.waitForScreen(QStringLiteral("connectionEditScreen"))
        && QTest::qWaitFor([&] { return ui.currentScreen()->property("loaded").toBool(); });
}

// Opens the editor for a new profile from the empty-state button; unlike openEditor it does not
// wait for loaded.
bool openNew(ScreenFixture &ui)
{
    ui.click(QStringLiteral("emptyStateAddButton"));
    return ui.waitForScreen(QStringLiteral("connectionEditScreen"));
}


// Returns each chip's label, such as "sensors/#  ·  QoS 1", in the order items() finds them, which
// need not be the order on screen.
QStringList chips(ScreenFixture &ui)
{
    QStringList labels;
    for (const QQuickItem *chip : ui.items(QStringLiteral("subscriptionChip")))
        labels.append(chip->property("label").toString());
    return labels;
}

// The one stored profile once the editor has saved and closed.
std::optional<ConnectionProfile> savedProfile(ScreenFixture &ui)
{
    // Returning to the connections home screen is the sign that the save finished; if the editor
    // stays open, nullopt makes the caller's QVERIFY fail.
    if (!ui.waitForScreen(QStringLiteral("connectionsHomeScreen")))
        return std::nullopt;
    const QList<ConnectionProfile> all = ui.storage().listProfiles();
    // Exactly one stored profile is expected; none or several also give nullopt.
    return all.size() == 1 ? std::optional(all.constFirst()) : std::nullopt;
}

} // namespace

// Every test builds its own ScreenFixture, so each starts from fresh storage, optionally filled by
// a Prepare function, and drives the real window by object names.
class ConnectionEditorTest : public QObject
{
    Q_OBJECT

private slots:
    // The number fields against what is stored or the error shown under the field at save time. An empty keep-alive
    // or reconnect delay means 60 and 5 seconds; a value out of range is refused, never changed.
    void numbersAreCheckedOnSave_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // The stored column is only read for rows whose error is empty.
        QTest::addColumn<QString>("error"); // empty: stored
        const QString port = QStringLiteral("Port must be 1–65535");
        const QString keepAlive = QStringLiteral("Keep-alive must be 0–65535");
        const QString delay = QStringLiteral("Reconnect delay must be 1–86400");
        QTest::newRow("port 1") << "port" << "1" << 1 << QString();
        QTest::newRow("port 65535") << "port" << "65535" << 65535 << QString();
        QTest::newRow("port 0") << "port" << "0" << 0 << port;
        // 65536 is one above the largest port and must be refused rather than clamped to 65535.
        QTest::newRow("port 65536") << "port" << "65536" << 0 << port;
        QTest::newRow("port empty") << "port" << "" << 0 << port;
        // A twenty-digit number overflows any integer type and must still give the port error
        // rather than a wrapped value.
        QTest::newRow("port too large to parse") << "port" << "99999999999999999999" << 0 << port;
        QTest::newRow("keep-alive 0 (off)") << "keepAliveSeconds" << "0" << 0 << QString();
        QTest::newRow("keep-alive 65535") << "keepAliveSeconds" << "65535" << 65535 << QString();
        QTest::newRow("keep-alive empty") << "keepAliveSeconds" << "" << 60 << QString();
        QTest::newRow("keep-alive 65536") << "keepAliveSeconds" << "65536" << 0 << keepAlive;
        QTest::newRow("keep-alive 70000") << "keepAliveSeconds" << "70000" << 0 << keepAlive;
        // 4000000000 exceeds a signed 32-bit int but fits an unsigned one; it must still be
        // refused.
        QTest::newRow("keep-alive 4000000000") << "keepAliveSeconds" << "4000000000" << 0 << keepAlive;
        QTest::newRow("reconnect delay 1") << "reconnectDelaySeconds" << "1" << 1 << QString();
        QTest::newRow("reconnect delay 86400") << "reconnectDelaySeconds" << "86400" << 86400 << QString();
        // An empty reconnect delay is stored as 5, just as an empty keep-alive above is stored as
        // 60.
        QTest::newRow("reconnect delay empty") << "reconnectDelaySeconds" << "" << 5 << QString();
        QTest::newRow("reconnect delay 0") << "reconnectDelaySeconds" << "0" << 0 << delay;
        QTest::newRow("reconnect delay 86401") << "reconnectDelaySeconds" << "86401" << 0 << delay;
        QTest::newRow("reconnect delay 99999999999") << "reconnectDelaySeconds" << "99999999999" << 0 << delay;
    }

    void numbersAreCheckedOnSave()
    {
        QFETCH(QString, member);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, error);
        // Maps the JSON member name to the objectName of its field; the error item is that name
        // plus "Error", so port gives portField and portFieldError.
        const QString field = QHash<QString, QString>{{QStringLiteral("port"), QStringLiteral("portField")},
            {QStringLiteral("keepAliveSeconds"), QStringLiteral("keepAliveField")},
            {QStringLiteral("reconnectDelaySeconds"), QStringLiteral("reconnectDelayField")}}.value(member);
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        ui.typeInto(field, typed);
        QVERIFY(ui.items(field + "Error").isEmpty()); // nothing is checked while typing
        ui.click(QStringLiteral("saveButton"));
        if (!error.isEmpty()) {
            // QTRY_COMPARE retries, because the error text only appears once the save has been
            // handled.
            QTRY_COMPARE(textOf(ui.item(field + "Error")), error);
            QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionEditScreen"));
            // A refused save stays on the editor and stores no profile at all.
            QVERIFY(ui.storage().listProfiles().isEmpty());
        } else {
            const auto saved = savedProfile(ui);
            QVERIFY(saved);
            // Reads the member from the profile's JSON, so the check covers the stored key and an
            // integer value, e.g. keepAliveSeconds as 60 when its field was left empty.
            QCOMPARE(saved->toJson().at(member.toStdString()).get<int>(), stored);
        }
    }

    // Topic filters against the MQTT rules: '#' only as the whole last level, '+' only as a whole level; empty
    // levels are fine. A refused filter is not added, stays in the field and has its error under it, until the next
    // attempt.
    void topicFiltersAreChecked_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("# inside") << "bad/#/filter" << false;
        QTest::newRow("+ in a level") << "a+/b" << false;
        QTest::newRow("# in a level") << "a/b#" << false;
        // '#' is refused anywhere but the last level, even when it stands alone in its level.
        QTest::newRow("# first of two") << "#/a" << false;
        QTest::newRow("++") << "a/++" << false;
        QTest::newRow("empty level") << "a//b" << true;
        // A lone '/' is two empty levels and is accepted.
        QTest::newRow("only a separator") << "/" << true;
        QTest::newRow("wildcards as levels") << "+/x/+/#" << true;
        QTest::newRow("plain") << "sensors/kitchen" << true;
    }

    void topicFiltersAreChecked()
    {
        QFETCH(QString, filter);
        QFETCH(bool, accepted);
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        const QStringList before = chips(ui);
        ui.typeInto(QStringLiteral("topicField"), filter);
        ui.click(QStringLiteral("subscribeButton"));
        if (accepted) {
            // An accepted filter is appended as a chip labelled filter, two spaces, a middle dot,
            // two spaces and the QoS, and the topic field is emptied.
            QCOMPARE(chips(ui), before + QStringList{filter + QStringLiteral("  ·  QoS 0")});
            QCOMPARE(textOf(ui.item(QStringLiteral("topicField"))), QString());
            QVERIFY(ui.items(QStringLiteral("topicFieldError")).isEmpty());
            return;
        }
        QCOMPARE(textOf(ui.item(QStringLiteral("topicFieldError"))),
            QStringLiteral("Not a valid topic filter: # only as the whole last level, + only as a whole level"));
        QCOMPARE(chips(ui), before);
        // The refused filter stays in the field so it can be corrected.
        QCOMPARE(textOf(ui.item(QStringLiteral("topicField"))), filter);

        // The trailing newline presses Enter, which adds a valid filter like the subscribe button
        // does and clears the earlier error.
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("good/+\n"));
        QCOMPARE(chips(ui), before + QStringList{QStringLiteral("good/+  ·  QoS 0")});
        QVERIFY(ui.items(QStringLiteral("topicFieldError")).isEmpty());
    }

    // A new profile subscribes to everything until the user says otherwise; the stored blank profile does not.
    void newProfileStartsWithEverythingAtQos0()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        // The editor for a new profile starts with exactly one chip, "#" at QoS 0, so the
        // empty-list notice is absent.
        QCOMPARE(chips(ui), QStringList{QStringLiteral("#  ·  QoS 0")});
        QVERIFY(ui.items(QStringLiteral("noSubscriptions")).isEmpty());
        ui.click(QStringLiteral("saveButton"));
        const auto saved = savedProfile(ui);
        QVERIFY(saved);
        QCOMPARE(saved->subscriptions->size(), 1);
        QCOMPARE(saved->subscriptions->at(0).topic, QStringLiteral("#"));
        QCOMPARE(saved->subscriptions->at(0).qos, 0);
        // The blank profile in storage has no subscriptions, so the "#" comes from the editor, not
        // from ConnectionProfile::blank().
        QVERIFY(ConnectionProfile::blank().subscriptions->isEmpty());
    }

    void nameIsRequiredAndStoredTrimmed()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        // A name of spaces only counts as missing.
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("   "));
        ui.typeInto(QStringLiteral("hostField"), QString());
        ui.click(QStringLiteral("saveButton"));
        QTRY_COMPARE(textOf(ui.item(QStringLiteral("nameFieldError"))), QStringLiteral("Name is required"));
        QCOMPARE(textOf(ui.item(QStringLiteral("hostFieldError"))), QStringLiteral("Host is required"));

        // Padded name and host must be stored trimmed, and clearing keep-alive and reconnect delay
        // must store 60 and 5.
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("  Padded name  "));
        ui.typeInto(QStringLiteral("hostField"), QStringLiteral(" broker.local "));
        ui.typeInto(QStringLiteral("keepAliveField"), QString());
        ui.typeInto(QStringLiteral("reconnectDelayField"), QString());
        ui.click(QStringLiteral("saveButton"));
        const auto saved = savedProfile(ui);
        QVERIFY(saved);
        QCOMPARE(saved->name, QStringLiteral("Padded name"));
        QCOMPARE(saved->host, QStringLiteral("broker.local"));
        QCOMPARE(saved->keepAliveSeconds, 60);
        QCOMPARE(saved->reconnectDelaySeconds, 5);
    }

    void subscriptionsAreAddedReplacedAndRemoved()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        // The subscription a new profile starts with goes like any other.
        ui.click(QStringLiteral("removeSubscriptionButton"));
        QTRY_VERIFY(chips(ui).isEmpty());
        QVERIFY(ui.item(QStringLiteral("noSubscriptions")));

        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("sensors/#"));
        ui.click(QStringLiteral("subscribeButton"));
        // Spaces around the topic are trimmed before it is added.
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("  other/topic  \n")); // Enter adds too
        QCOMPARE(
            chips(ui), (QStringList{QStringLiteral("sensors/#  ·  QoS 0"), QStringLiteral("other/topic  ·  QoS 0")}));
        QCOMPARE(textOf(ui.item(QStringLiteral("topicField"))), QString());

        // A topic of spaces only adds nothing and, unlike an added one, is left in the field.
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("   "));
        ui.click(QStringLiteral("subscribeButton"));
        QCOMPARE(chips(ui).size(), 2);
        QCOMPARE(textOf(ui.item(QStringLiteral("topicField"))), QStringLiteral("   "));

        // Subscribing again to sensors/# with QoS 1 replaces the QoS 0 entry instead of adding a
        // duplicate, and the replaced entry now comes after other/topic.
        ui.choose(QStringLiteral("newQosChoice"), QStringLiteral("QoS 1"));
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("sensors/#"));
        ui.click(QStringLiteral("subscribeButton"));
        QCOMPARE(
            chips(ui), (QStringList{QStringLiteral("other/topic  ·  QoS 0"), QStringLiteral("sensors/#  ·  QoS 1")}));

        // The remove button inside the chip shown first (the order of found children is not the screen's).
        QQuickItem *removeFirst = nullptr;
        // The chip is found by its label, and the remove button is looked up among that chip's
        // children.
        for (QQuickItem *chip : ui.items(QStringLiteral("subscriptionChip")))
            if (chip->property("label").toString().startsWith(QLatin1String("other/topic")))
                removeFirst = chip->findChild<QQuickItem *>(QStringLiteral("removeSubscriptionButton"));
        QVERIFY(removeFirst);
        QTest::qWait(300); // the QoS drop-down's closing transition and the new chip's layout settle first
        ui.click(removeFirst);
        // Chips of the replaced list go once the event loop deletes them.
        QTRY_COMPARE(chips(ui), QStringList{QStringLiteral("sensors/#  ·  QoS 1")});

        ui.click(QStringLiteral("saveButton"));
        const auto saved = savedProfile(ui);
        QVERIFY(saved);
        QCOMPARE(saved->subscriptions->size(), 1);
        QCOMPARE(saved->subscriptions->at(0).topic, QStringLiteral("sensors/#"));
        QCOMPARE(saved->subscriptions->at(0).qos, 1);
    }

    // A filter too long for the window is cut short on its chip: the chip ends inside the form, its remove mark
    // is in view and removes it, and the chips after it wrap onto lines of their own.
    void aLongSubscriptionKeepsItsRemoveMarkInView()
    {
        // The filter is "plant/", then 300 x characters, then "/#", far wider than any chip can
        // show.
        const QString longFilter = QStringLiteral("plant/%1/#").arg(QString(300, QLatin1Char('x')));
        // longFilter is declared before ui, so the reference the Prepare lambda captures stays
        // valid for the fixture's whole life.
        ScreenFixture ui([&](TempStorage &storage) {
            const QList<Subscription> subscriptions{{longFilter, 2}, {QStringLiteral("short"), 0}};
            const ConnectionProfile p = existing().copyWith(
                {.subscriptions = std::make_shared<const QList<Subscription>>(subscriptions)});
            blockingWait(storage->saveProfile(p));
        });
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        ui.window()->resize(1280, 1480); // tall enough for the whole form
        const QList<QQuickItem *> all = ui.items(QStringLiteral("subscriptionChip"));
        QCOMPARE(all.size(), 2);
        // The long chip is told apart by its label because the found order is not the screen
        // order.
        const bool longFirst = all[0]->property("label").toString().startsWith(QLatin1String("plant/"));
        QQuickItem *longChip = longFirst ? all[0] : all[1];
        QQuickItem *shortChip = longFirst ? all[1] : all[0];
        QCOMPARE(longChip->property("label").toString(), longFilter + QStringLiteral("  ·  QoS 2"));
        // The topic text inside the chip must report itself truncated instead of widening the
        // chip.
        QVERIFY(ui.item(QStringLiteral("subscriptionChipTopic"), longChip)->property("truncated").toBool());

        // The chip area and the chip are mapped to scene coordinates so their edges can be
        // compared directly.
        const QRectF form = ui.item(QStringLiteral("subscriptionChips"))->mapRectToScene(
            QRectF(QPointF(), ui.item(QStringLiteral("subscriptionChips"))->size()));
        const QRectF chip = longChip->mapRectToScene(QRectF(QPointF(), longChip->size()));
        QVERIFY2(chip.right() <= form.right(), qPrintable(QStringLiteral("the chip ends at %1, the form at %2")
                                                              .arg(chip.right()).arg(form.right())));
        QQuickItem *remove = ui.item(QStringLiteral("removeSubscriptionButton"), longChip);
        const QRectF mark = remove->mapRectToScene(QRectF(QPointF(), remove->size()));
        // The remove mark must lie wholly inside the window and inside its own chip.
        QVERIFY(QRectF(QPointF(), ui.window()->size()).contains(mark));
        QVERIFY(chip.contains(mark));
        // The short chip must start at or below the long chip's bottom edge.
        QVERIFY(shortChip->mapToScene(QPointF()).y() >= chip.bottom()); // wrapped under it

        ui.click(remove);
        QTRY_COMPARE(chips(ui), QStringList{QStringLiteral("short  ·  QoS 0")});
    }

    // Host and port (and keep-alive and reconnect delay) stand side by side with their tops lined up, also when
    // only one of them shows an error under it.
    void fieldsSideBySideLineUpWithAnErrorUnderOne_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("beside");
        QTest::newRow("host error") << "hostField" << "" << "portField";
        // Port 0 is refused, so only the port shows an error beside a valid host.
        QTest::newRow("port error") << "portField" << "0" << "hostField";
        QTest::newRow("keep-alive error") << "keepAliveField" << "70000" << "reconnectDelayField";
    }

    void fieldsSideBySideLineUpWithAnErrorUnderOne()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, beside);
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        ui.typeInto(field, typed);
        ui.click(QStringLiteral("saveButton"));
        QTRY_VERIFY(!ui.items(field + "Error").isEmpty());
        QVERIFY(ui.items(beside + "Error").isEmpty());
        // QTRY_COMPARE waits for the layout to settle after the error appears before comparing
        // tops.
        QTRY_COMPARE(ui.item(field)->mapToScene(QPointF()).y(), ui.item(beside)->mapToScene(QPointF()).y());
        // Equal heights show the error text sits below the field instead of stretching it.
        QCOMPARE(ui.item(field)->height(), ui.item(beside)->height());
    }

    // The form is at most 720 wide and centred in a wide window; in a narrow one it keeps 16 from either edge.
    void formIsCentredAndAtMost720Wide_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("formWidth");
        // In a 1280-wide window the form is 720 wide and starts at (1280 - 720) / 2 = 280.
        QTest::newRow("1280 wide") << 1280 << 720.0;
        // In a 600-wide window the form is 600 - 2 × 16 = 568 wide and starts at 16.
        QTest::newRow("600 wide") << 600 << 568.0;
    }

    void formIsCentredAndAtMost720Wide()
    {
        QFETCH(int, windowWidth);
        QFETCH(qreal, formWidth);
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        ui.window()->resize(windowWidth, 800);
        for (const QString &name : {QStringLiteral("nameField"), QStringLiteral("saveButton")}) {
            QQuickItem *item = ui.item(name);
            // The name field and the save button start at the form's left edge; the name field fills its width.
            QTRY_COMPARE(item->mapToScene(QPointF()).x(), (windowWidth - formWidth) / 2);
            if (name == QLatin1String("nameField"))
                QCOMPARE(item->width(), formWidth);
        }
    }

    void hiddenWebSocketPathIsStillSavedAndWillPayloadIsKeptAsTyped()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        // The WebSocket path field does not exist until the switch is on.
        QVERIFY(ui.items(QStringLiteral("wsPathField")).isEmpty());
        ui.click(QStringLiteral("useWebSocketSwitch"));
        ui.typeInto(QStringLiteral("wsPathField"), QStringLiteral("/ws"));
        // Turning the switch off again hides the field but keeps its text, which the save still
        // stores as "/ws".
        ui.click(QStringLiteral("useWebSocketSwitch"));
        QTRY_VERIFY(ui.items(QStringLiteral("wsPathField")).isEmpty());

        // The will payload keeps its spaces and newline exactly, unlike the name and host, which
        // are trimmed.
        ui.typeInto(QStringLiteral("willPayloadField"), QStringLiteral("  gone \n  for good  "));
        ui.click(QStringLiteral("saveButton"));
        const auto saved = savedProfile(ui);
        QVERIFY(saved);
        QCOMPARE(saved->wsPath, QStringLiteral("/ws"));
        QCOMPARE(saved->useWebsocket, false);
        QCOMPARE(saved->willPayload, QStringLiteral("  gone \n  for good  "));
    }

    void backDiscardsEveryChange()
    {
        ScreenFixture ui(storingExisting(QStringLiteral("s3cret")));
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        QCOMPARE(chips(ui), QStringList{QStringLiteral("keep/#  ·  QoS 1")}); // only a new profile gets "#"
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Renamed"));
        ui.typeInto(QStringLiteral("passwordField"), QStringLiteral("other"));
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("new/topic\n"));
        ui.click(QStringLiteral("backButton"));
        // With changes made, the back button brings up the discard question before anything is
        // left.
        QTRY_VERIFY(!ui.items(QStringLiteral("confirmYes")).isEmpty());
        ui.click(QStringLiteral("confirmYes"));
        QVERIFY(ui.waitForScreen(QStringLiteral("connectionsHomeScreen")));

        const ConnectionProfile stored = ui.storage().listProfiles().value(0);
        // Comparing the whole JSON of stored and original profile catches a change to any field,
        // not just the renamed one.
        QCOMPARE(QString::fromStdString(stored.toJson().dump()), QString::fromStdString(existing().toJson().dump()));
        // The password typed into the field must not reach storage either.
        QCOMPARE(blockingWait(ui.storage().readPassword(kExistingId)), std::optional(QStringLiteral("s3cret")));
    }

    // Leaving by the back button or Escape asks "Discard changes?" only when something was changed since the form
    // was loaded; Keep editing stays with every change, Discard leaves without storing.
    void leavingAsksOnlyAfterAChange_data()
    {
        QTest::addColumn<QString>("field"); // empty: nothing changed
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("language");
        QTest::newRow("nothing changed, back") << QString() << false << "en";
        QTest::newRow("nothing changed, Escape") << QString() << true << "en";
        QTest::newRow("name changed, Escape") << "nameField" << true << "en";
        QTest::newRow("password changed, back") << "passwordField" << false << "en";
        QTest::newRow("client id changed, Escape, Russian") << "clientIdField" << true << "ru";
    }

    void leavingAsksOnlyAfterAChange()
    {
        QFETCH(QString, field);
        QFETCH(bool, escape);
        QFETCH(QString, language);
        ScreenFixture ui(storingExisting(QStringLiteral("s3cret"), language));
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        // Leaves either by Escape or by the back button, as the row asks.
        const auto leave = [&] {
            if (escape)
                ui.key(Qt::Key_Escape);
            else
                ui.click(QStringLiteral("backButton"));
        };
        // With nothing changed, leaving goes straight home without a question.
        if (field.isEmpty()) {
            leave();
            QVERIFY(ui.waitForScreen(QStringLiteral("connectionsHomeScreen")));
            return;
        }
        ui.typeInto(field, QStringLiteral("changed"));
        leave();
        QTRY_VERIFY(!ui.items(QStringLiteral("confirmYes")).isEmpty());
        const bool russian = language == QLatin1String("ru");
        QCOMPARE(textOf(ui.item(QStringLiteral("confirmText"))),
                 russian ? QStringLiteral("Отменить изменения?") : QStringLiteral("Discard changes?"));
        QCOMPARE(textOf(ui.item(QStringLiteral("confirmYes"))),
                 russian ? QStringLiteral("Отменить") : QStringLiteral("Discard"));
        QCOMPARE(textOf(ui.item(QStringLiteral("confirmNo"))),
                 russian ? QStringLiteral("Продолжить редактирование") : QStringLiteral("Keep editing"));
        // Keep editing must close the dialog, stay on the editor and keep the typed text.
        ui.click(QStringLiteral("confirmNo"));
        const QObject *dialog = ui.currentScreen()->findChild<QObject *>(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionEditScreen"));
        QCOMPARE(textOf(ui.item(field)), QStringLiteral("changed"));

        leave();
        QTRY_VERIFY(!ui.items(QStringLiteral("confirmYes")).isEmpty());
        ui.click(QStringLiteral("confirmYes"));
        QVERIFY(ui.waitForScreen(QStringLiteral("connectionsHomeScreen")));
        // Discard leaves the stored name as it was.
        QCOMPARE(ui.storage().listProfiles().value(0).name, existing().name);
    }

    // Ctrl+S saves as the Save button does, from within a field.
    void ctrlSSaves()
    {
        ScreenFixture ui(storingExisting(QStringLiteral("s3cret")));
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Renamed"));
        // Ctrl+S is sent to the window while the name field still has focus.
        QTest::keyClick(ui.window(), Qt::Key_S, Qt::ControlModifier);
        const auto saved = savedProfile(ui);
        QVERIFY(saved);
        QCOMPARE(saved->name, QStringLiteral("Renamed"));
    }

    void storedPasswordIsShownHiddenAndNeverExposedWhileHidden()
    {
        ScreenFixture ui(storingExisting(QStringLiteral("s3cret")));
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        QQuickItem *field = ui.item(QStringLiteral("passwordField"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("s3cret"));
        QCOMPARE(field->property("echoMode").toInt(), 2); // TextInput.Password

        // Accessibility is switched on so that an accessible interface exists for the field.
        QAccessible::setActive(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
        QVERIFY(accessible);
        QVERIFY(accessible->state().passwordEdit);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Password"));
        // While hidden, neither the accessible value nor the full accessible text may contain the
        // password.
        QVERIFY(!accessible->text(QAccessible::Value).contains(QStringLiteral("s3cret")));
        // The text interface may be absent; the check only runs when there is one.
        if (QAccessibleTextInterface *textInterface = accessible->textInterface())
            QVERIFY(!textInterface->text(0, textInterface->characterCount()).contains(QStringLiteral("s3cret")));

        ui.click(QStringLiteral("passwordFieldVisibility"));
        // 0 is TextInput.Normal: after the visibility toggle the password is shown and also
        // reaches the accessible value.
        QCOMPARE(field->property("echoMode").toInt(), 0);
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("s3cret"));
    }

    // A keyring that cannot be read must never cost the user the stored password.
    void lockedKeyringKeepsTheStoredPassword()
    {
        ScreenFixture ui(storingExisting(QStringLiteral("s3cret")));
        {
            // The keyring stays locked only while lock is in scope, i.e. until the closing brace.
            KeyringLock lock;
            QVERIFY(openEditor(ui, QStringLiteral("editButton")));
            // The returned notice must be longer than its 36-character prefix, so some reason
            // follows it.
            QVERIFY(ui.waitForNotice(QStringLiteral("Could not read the stored password: ")).size() > 36);
            // An unreadable password leaves the field empty instead of filling it with anything.
            QCOMPARE(textOf(ui.item(QStringLiteral("passwordField"))), QString());

            ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Renamed"));
            ui.click(QStringLiteral("saveButton"));
            QVERIFY(ui.waitForScreen(QStringLiteral("connectionsHomeScreen")));
            // Saving with the untouched empty field still stores the rename.
            QCOMPARE(ui.storage().listProfiles().value(0).name, QStringLiteral("Renamed"));

            // Typing a new password while the keyring is locked: nothing is saved, and the user is told.
            QVERIFY(openEditor(ui, QStringLiteral("editButton")));
            ui.typeInto(QStringLiteral("passwordField"), QStringLiteral("new"));
            ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Again"));
            ui.click(QStringLiteral("saveButton"));
            // "Could not save: " is 16 characters, so again some reason must follow it.
            QVERIFY(ui.waitForNotice(QStringLiteral("Could not save: ")).size() > 16);
            QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionEditScreen"));
            // A failed save stays on the editor with everything typed still in place.
            QCOMPARE(textOf(ui.item(QStringLiteral("nameField"))), QStringLiteral("Again"));
        }
        // After the lock is released, the stored name is still "Renamed", so the failed save wrote
        // no part of the profile.
        QCOMPARE(ui.storage().listProfiles().value(0).name, QStringLiteral("Renamed"));
        // The password from before the lock survives both saves.
        QCOMPARE(blockingWait(ui.storage().readPassword(kExistingId)), std::optional(QStringLiteral("s3cret")));
    }

    void tabFollowsTheFormAndEnterKeepsInput()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        ui.click(QStringLiteral("nameField"));
        // Records which item has focus after clicking the name field and after each of six Tab
        // presses, seven names in all.
        QStringList order{ui.window()->activeFocusItem()->objectName()};
        for (int i = 0; i < 6; ++i) {
            ui.key(Qt::Key_Tab);
            order.append(ui.window()->activeFocusItem()->objectName());
        }
        QCOMPARE(order,
            (QStringList{QStringLiteral("nameField"), QStringLiteral("hostField"), QStringLiteral("portField"),
                QStringLiteral("clientIdField"), QStringLiteral("protocolChoiceBox"), QStringLiteral("usernameField"),
                QStringLiteral("passwordField")}));

        // Enter in the will topic field neither adds a newline to the text nor saves and leaves
        // the editor.
        ui.typeInto(QStringLiteral("willTopicField"), QStringLiteral("last/words\n"));
        QCOMPARE(textOf(ui.item(QStringLiteral("willTopicField"))), QStringLiteral("last/words"));
        QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionEditScreen"));
    }

    void russianEditorShowsNoEnglishTextOfItsTable()
    {
        ScreenFixture ui(storingExisting({}, QStringLiteral("ru")));
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        // Empty name, out-of-range numbers, a bad topic and the WebSocket path together make every
        // error and optional field of the form visible at once.
        ui.typeInto(QStringLiteral("nameField"), QString());
        ui.typeInto(QStringLiteral("keepAliveField"), QStringLiteral("70000"));
        ui.typeInto(QStringLiteral("reconnectDelayField"), QStringLiteral("0"));
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("a+/b\n"));
        ui.click(QStringLiteral("useWebSocketSwitch"));
        ui.click(QStringLiteral("saveButton"));
        QTRY_VERIFY(!ui.items(QStringLiteral("nameFieldError")).isEmpty());

        const QStringList texts = ui.visibleTexts();
        // None of the English texts may be visible on the Russian editor.
        for (const char *english : {"Edit connection", "Save", "Name", "Host", "Port", "Client ID", "Protocol version",
                 "Username", "Password", "Keep-alive (s)", "Reconnect delay (s)", "Auto-reconnect", "Use TLS",
                 "Use WebSocket", "WebSocket path", "Subscriptions", "Topic filter (e.g. sensors/#)", "Subscribe",
                 "Will topic", "Will payload", "Will QoS", "At most once (0)", "Will retain", "Name is required",
                 "Keep-alive must be 0–65535", "Reconnect delay must be 1–86400",
                 "Not a valid topic filter: # only as the whole last level, + only as a whole level"})
            QVERIFY2(!texts.contains(QString::fromUtf8(english)), english);
        // The Russian texts must be visible; the keep-alive message keeps the Latin word
        // Keep-alive in Russian too.
        for (const char *russian : {"Изменить подключение", "Имя", "Путь WebSocket", "Не более раза (0)",
                 "Имя обязательно", "Сохранить", "Фильтр (например sensors/#)", "Keep-alive должен быть 0–65535",
                 "Задержка переподключения должна быть 1–86400",
                 "Недопустимый фильтр: # — только целым последним уровнем, + — только целым уровнем"})
            QVERIFY2(texts.contains(QString::fromUtf8(russian)), russian);
    }
};

// QTEST_MAIN creates a full GUI application, which the window under test needs.
QTEST_MAIN(ConnectionEditorTest)
#include "test_connection_editor.moc"
