// The connections home screen in the real program's window: empty state, cards and their tags, the delete question, the
// footer and a failed connect; and the card list's model on its own.
#include "app/app_color_schemes.h"
#include "app/web_site.h"
#include "providers/active_profile_id_notifier.h"
#include "providers/connections_notifier.h"
#include "support/await_task.h"
#include "support/box_damage.h"
#include "support/test_broker.h"
#include "support/keyring_lock.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "widgets/profile_list_model.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTcpServer>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// Builds a profile from the blank one with the given name and a subscription list made here:
// profile("A", 3) holds "topic/0", "topic/1" and "topic/2", each with 0 as its second field, while
// a count of zero or less leaves the list empty.
ConnectionProfile profile(const QString &name, int subscriptions = 0)
{
    QList<Subscription> list;
    for (int i = 0; i < subscriptions; ++i)
        list.append({QStringLiteral("topic/%1").arg(i), 0});
    return ConnectionProfile::blank().copyWith(
        {.name = name, .subscriptions = std::make_shared<const QList<Subscription>>(std::move(list))});
}

// Returns a preparation step for ScreenFixture that saves the profiles and, when a language is
// given, stores it as the locale; both are captured by value, so the step still holds them after
// this function has returned.
ScreenFixture::Prepare storing(QList<ConnectionProfile> profiles, const QString &language = {})
{
    return [profiles, language](TempStorage &storage) {
        // blockingWait lets each save end before the next starts, so the profiles reach storage in
        // list order and are all saved by the time the step returns.
        for (const ConnectionProfile &p : profiles)
            blockingWait(storage->saveProfile(p));
        // An empty language leaves the stored locale as the storage already has it.
        if (!language.isEmpty())
            blockingWait(storage->setLocale(language));
    };
}

// Reads each item's "text" property in list order; an item without such a property gives an empty
// string, since an invalid QVariant converts to one.
QStringList textsOf(const QList<QQuickItem *> &items)
{
    QStringList texts;
    for (const QQuickItem *item : items)
        texts.append(item->property("text").toString());
    return texts;
}

} // namespace

// Drives the real screens through ScreenFixture, which builds the window and its storage for each
// slot, and checks the home screen's items by their object names.
class HomeScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Tab reaches every card of a list longer than the window, each with its focus ring and scrolled into view whole;
    // Enter on a card connects.
    void cardsAreReachedAndConnectedByKeyboard()
    {
        // The two-digit padding ("Broker 00" to "Broker 11") keeps the names in number order when
        // they are sorted as text; the closed port and autoReconnect off make the final connect
        // fail once instead of retrying.
        QList<ConnectionProfile> profiles;
        for (int i = 0; i < 12; ++i)
            profiles << profile(QStringLiteral("Broker %1").arg(i, 2, 10, QLatin1Char('0')))
                            .copyWith({.host = QStringLiteral("127.0.0.1"),
                                       .port = test_broker::closedPort(),
                                       .autoReconnect = false});
        ScreenFixture ui(storing(profiles));
        // At 560 pixels high, twelve cards no longer fit, so Tab has to scroll the list to reach
        // the later ones.
        ui.window()->resize(800, 560);
        QTRY_COMPARE(ui.items(QStringLiteral("connectionCard")).size() > 0, true);
        QTest::qWait(300); // the cards' entrance
        QQuickItem *list = ui.item(QStringLiteral("profileList"));

        // Each card name is kept once, however often Tab comes back to it; the loop ends once all
        // twelve are in, or after 120 presses, so a focus chain that never reaches some card fails
        // the check below instead of hanging.
        QSet<QString> focused;
        QQuickItem *card = nullptr;
        for (int i = 0; i < 120 && focused.size() < profiles.size(); ++i) {
            // Keys come at a person's pace: the window draws a frame between two (the list makes cards as it scrolls).
            QSignalSpy frame(ui.window(), &QQuickWindow::frameSwapped);
            ui.key(Qt::Key_Tab);
            // A wait that times out is not a failure: the loop goes on and the next press gets its
            // own frame.
            frame.wait(200);
            QQuickItem *item = ui.window()->activeFocusItem();
            // Tab also stops on controls that are not cards, such as the buttons in a card or the
            // header; those presses are skipped.
            if (!item || item->objectName() != QLatin1String("connectionCard"))
                continue;
            // The last card to take focus stays in this pointer, so Enter below goes to it.
            card = item;
            focused.insert(card->property("profileName").toString());
            QVERIFY(ui.item(QStringLiteral("cardFocusRing"), card));
            // The card's bounds, mapped into the list, must lie between 0 and the list's height,
            // with half a pixel allowed for rounding; QTRY keeps retrying while the scroll into
            // view is still moving.
            QTRY_VERIFY2(list->mapRectFromItem(card, card->boundingRect()).top() >= -0.5
                             && list->mapRectFromItem(card, card->boundingRect()).bottom() <= list->height() + 0.5,
                         qPrintable(card->property("profileName").toString()));
        }
        // On failure, the message lists the names that were reached.
        QVERIFY2(focused.size() == profiles.size(), qPrintable(QStringList(focused.values()).join(", ")));

        // The check above passed with twelve names, so at least one card was focused and this
        // pointer is set.
        const QString name = card->property("profileName").toString();
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForScreen(QStringLiteral("workspaceScreen")));
        // The active profile is the one whose card had focus, not just any stored profile.
        QCOMPARE(ui.scope().activeProfile()->value()->name, name);
        // The connect ends (refused) before the window goes.
        QVERIFY(ui.waitForNotice(QStringLiteral("Connection error")).size() > 16);
    }

    void emptyStateGivesWayToTheListOnceAProfileIsAdded()
    {
        // With no preparation step, storage starts with no profiles.
        ScreenFixture ui;
        QVERIFY(ui.item(QStringLiteral("emptyStateText")));
        // The list is not just empty but absent while the empty state shows.
        QVERIFY(ui.items(QStringLiteral("profileList")).isEmpty());

        ui.click(QStringLiteral("emptyStateAddButton"));
        QVERIFY(ui.waitForScreen(QStringLiteral("connectionEditScreen")));
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("First broker"));
        ui.click(QStringLiteral("saveButton"));
        QVERIFY(ui.waitForScreen(QStringLiteral("connectionsHomeScreen")));

        // QTRY waits for the new card to appear after the return to the home screen.
        QTRY_COMPARE(textsOf(ui.items(QStringLiteral("cardName"))), QStringList{QStringLiteral("First broker")});
        QVERIFY(ui.items(QStringLiteral("emptyStateText")).isEmpty());
        QVERIFY(ui.item(QStringLiteral("profileList")));
    }

    void cardsShowTheirTagsInOrder()
    {
        const ConnectionProfile full
            = profile(QStringLiteral("A full"), 3)
                  .copyWith({.useTls = true, .useWebsocket = true, .protocol = MqttProtocol::v50});
        const ConnectionProfile plain = profile(QStringLiteral("B plain"));
        // The plain profile is saved first, yet cards[0] is expected to be "A full": the cards
        // follow name order, not the order in which the profiles were saved.
        ScreenFixture ui(storing({plain, full}));

        QTRY_COMPARE(ui.items(QStringLiteral("connectionCard")).size(), 2); // once the cards have faded in
        const QList<QQuickItem *> cards = ui.items(QStringLiteral("connectionCard"));
        // The expected tag order is protocol, TLS, WebSocket, and then the subscription count with
        // its number.
        QCOMPARE(textsOf(ui.items(QStringLiteral("cardTag"), cards[0])),
            (QStringList{QStringLiteral("MQTT 5"), QStringLiteral("TLS"), QStringLiteral("WebSocket"),
                QStringLiteral("Subscriptions · 3")}));
        // A blank profile is expected to carry only its protocol tag; with zero subscriptions
        // there is no count tag.
        QCOMPARE(textsOf(ui.items(QStringLiteral("cardTag"), cards[1])), QStringList{QStringLiteral("MQTT 3.1.1")});
        // Host and port are separate labels, and the port label carries its own leading colon,
        // shown as localhost and :1883 for a blank profile.
        QCOMPARE(textsOf(ui.items(QStringLiteral("cardHost"), cards[1]))
                + textsOf(ui.items(QStringLiteral("cardPort"), cards[1])),
            (QStringList{QStringLiteral("localhost"), QStringLiteral(":1883")}));
        QVERIFY(!ui.item(QStringLiteral("cardHost"), cards[1])->property("truncated").toBool()); // a host that fits
    }

    // A host too long for the card is cut short; the port after it stays whole and inside the card, before the
    // card's buttons.
    void aLongHostLeavesThePortInView()
    {
        // A host of more than 200 characters is far wider than any card.
        const QString host = QStringLiteral("broker-%1.example.com").arg(QString(200, QLatin1Char('x')));
        ScreenFixture ui(storing({profile(QStringLiteral("Long")).copyWith({.host = host, .port = 8883})}));
        QTRY_COMPARE(ui.items(QStringLiteral("connectionCard")).size(), 1);
        QQuickItem *card = ui.item(QStringLiteral("connectionCard"));
        QQuickItem *hostLabel = ui.item(QStringLiteral("cardHost"), card);
        QQuickItem *port = ui.item(QStringLiteral("cardPort"), card);
        QCOMPARE(textOf(port), QStringLiteral(":8883"));
        QVERIFY(hostLabel->property("truncated").toBool());
        // The port's laid-out width is at least its implicit width, less half a pixel, so it is
        // not elided.
        QVERIFY(port->width() + 0.5 >= port->implicitWidth()); // whole
        // The port's right edge in card coordinates is compared with where the edit button begins,
        // which stands here for the start of the card's buttons.
        const qreal portEnd = port->mapToItem(card, QPointF(port->width(), 0)).x();
        const qreal buttonsStart = ui.item(QStringLiteral("editButton"), card)->mapToItem(card, QPointF()).x();
        QVERIFY2(portEnd <= buttonsStart, qPrintable(QStringLiteral("the port ends at %1, the buttons start at %2")
                                                         .arg(portEnd).arg(buttonsStart)));
        // The host label ends at or before the port's left edge, so the two do not overlap.
        QVERIFY(hostLabel->mapToItem(card, QPointF(hostLabel->width(), 0)).x() <= port->mapToItem(card, QPointF()).x());
    }

    // Four ways to answer the question; only confirming deletes the profile.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("cancelled") << "cancel" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("click outside") << "outside" << false;
        QTest::newRow("confirmed") << "confirm" << true;
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        // Over the dark theme, where a light scrim or a primary-coloured Delete would stand out.
        ScreenFixture ui([](TempStorage &storage) {
            // The same step storing() returns is called directly, so the theme can be stored in
            // the same preparation.
            storing({profile(QStringLiteral("Doomed"))})(storage);
            blockingWait(storage->setThemeMode(QStringLiteral("dark")));
        });

        // With one profile there is one delete button, so clicking by name is unambiguous.
        ui.click(QStringLiteral("deleteButton"));
        QTRY_VERIFY(!ui.items(QStringLiteral("confirmYes")).isEmpty());
        QCOMPARE(ui.item(QStringLiteral("confirmText"))->property("text").toString(), QStringLiteral("Delete Doomed?"));
        QTest::qWait(300); // the dialog's opening transition
        // The Delete button takes the dark scheme's error pair, matched against the two colours
        // controlColorsOf returns.
        QCOMPARE(controlColorsOf(ui.item(QStringLiteral("confirmYes"))),
                 std::pair(darkAppScheme().error, darkAppScheme().onError));
        const QColor scrim = colorOf(ui.item(QStringLiteral("dialogScrim")));
        // Only the RGB part is compared with the scheme; the alpha is checked on its own just
        // below.
        QCOMPARE(scrim.rgb(), darkAppScheme().scrim.rgb());
        // The alpha is rounded to whole percent instead of being compared as a float: 81/255
        // (0.318) and 82/255 (0.322) both give 32.
        QCOMPARE(qRound(scrim.alphaF() * 100), 32);
        if (answer == QLatin1String("cancel"))
            ui.click(QStringLiteral("confirmNo"));
        else if (answer == QLatin1String("escape"))
            ui.key(Qt::Key_Escape);
        else if (answer == QLatin1String("outside"))
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 400));
        else
            ui.click(QStringLiteral("confirmYes"));

        // Whichever the answer, the dialog closes.
        QTRY_VERIFY(ui.items(QStringLiteral("confirmYes")).isEmpty());
        // Storage is empty only in the confirmed row; in the other three rows the one profile
        // stays.
        QTRY_COMPARE(ui.storage().listProfiles().isEmpty(), deleted);
        QTRY_COMPARE(ui.items(QStringLiteral("connectionCard")).isEmpty(), deleted);
        // A depth of 1 means no screen was pushed over home by any of the answers.
        QCOMPARE(ui.stackDepth(), 1);
    }

    void footerShowsTheBuildTimeOnlyWhenKnown_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("known") << true;
        QTest::newRow("unknown") << false;
    }

    void footerShowsTheBuildTimeOnlyWhenKnown()
    {
        QFETCH(bool, known);
        // No preparation step, and build info with or without a build time; the version line is
        // expected to be the same in both rows.
        ScreenFixture ui({}, testBuildInfo(known));
        QCOMPARE(
            ui.item(QStringLiteral("versionLine"))->property("text").toString(), QStringLiteral("v1.2.3 (build 42)"));
        const QList<QQuickItem *> buildLine = ui.items(QStringLiteral("buildLine"));
        // When the build time is unknown the line is absent, not shown empty.
        QCOMPARE(buildLine.size(), known ? 1 : 0);
        if (known)
            QCOMPARE(buildLine[0]->property("text").toString(), QStringLiteral("Built: 2025-03-07 09:05:02"));
        QCOMPARE(ui.item(QStringLiteral("webSiteLink"))->property("text").toString(), WebSite::address());
    }

    // The home screen's start reads none of the other screens' files: each is read when it is first opened. A
    // component asked for in the background is ready at once only when the engine already holds its file.
    void otherScreensAreReadWhenFirstOpened()
    {
        ScreenFixture ui;
        QQmlEngine *engine = qmlEngine(ui.window());
        QVERIFY(engine);
        // The component is created in Asynchronous mode under qrc:/Torvik/ and destroyed when the
        // lambda returns, so only its readiness is read.
        const auto held = [engine](const QString &file) {
            const QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Torvik/") + file), QQmlComponent::Asynchronous);
            return component.isReady();
        };
        // The home screen's own file must already be held, since that screen is showing.
        QVERIFY(held(QStringLiteral("ConnectionsHomeScreen.qml")));
        for (const QString &file : {QStringLiteral("ConnectionEditScreen.qml"), QStringLiteral("SettingsScreen.qml"),
                                    QStringLiteral("WorkspaceScreen.qml")})
            QVERIFY2(!held(file), qPrintable(file));

        ui.click(QStringLiteral("settingsButton"));
        QVERIFY(ui.waitForScreen(QStringLiteral("settingsScreen")));
        // Opening Settings reads its file, so the same question now answers ready.
        QVERIFY(held(QStringLiteral("SettingsScreen.qml")));
    }

    void failedConnectShowsItsErrorOverTheOpenWorkspace()
    {
        const ConnectionProfile target
            = profile(QStringLiteral("Nowhere"))
                  .copyWith({.host = QStringLiteral("127.0.0.1"), .port = test_broker::closedPort(), .autoReconnect = false});
        ScreenFixture ui(storing({target}));

        // With one stored profile there is one card, so the click goes to it.
        ui.click(QStringLiteral("connectionCard"));
        QVERIFY(ui.waitForScreen(QStringLiteral("workspaceScreen")));
        // The workspace title shows the profile's name while the connect is still going.
        QTRY_COMPARE(ui.item(QStringLiteral("workspaceTitle"))->property("text").toString(), QStringLiteral("Nowhere"));

        const QString notice = ui.waitForNotice(QStringLiteral("Connection error: "));
        // The notice must hold more than its lead-in, so a cause follows the prefix.
        QVERIFY2(notice.size() > QStringLiteral("Connection error: ").size(), qPrintable(notice));
        // The failure leaves the workspace open; it does not send the user back home.
        QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("workspaceScreen"));
    }

    void russianHomeShowsNoEnglishTextOfItsTable()
    {
        // Two subscriptions give the card a "Subscriptions · 2" tag, so the counted text is on
        // screen in Russian too.
        ScreenFixture ui(storing({profile(QStringLiteral("Broker"), 2)}, QStringLiteral("ru")));
        QVERIFY(ui.item(QStringLiteral("cardTag"))); // once the cards have faded in
        const QStringList texts = ui.visibleTexts();
        // Texts are matched by their start, not as whole strings, so "Built: " also catches the
        // build line with its time appended.
        for (const char *english : {"Settings", "Connections", "Add connection", "Subscriptions · 2", "Built: ", "Edit",
                 "Delete", "Continue"}) {
            for (const QString &text : texts)
                QVERIFY2(!text.startsWith(QLatin1String(english)), english);
        }
        // Each Russian text must appear as a whole visible string.
        for (const char *russian :
            {"Подключения", "Добавить подключение", "Подписки · 2", "Изменить", "Удалить", "Продолжить", "Настройки"})
            QVERIFY2(texts.contains(QString::fromUtf8(russian)), russian);
    }

    // A profile's frame is damaged in the middle of the profiles box, with four saved changes after it (three
    // new profiles and the deletion of an older one): those stay, and the notice names the box, the one
    // entry that could not be read, the four kept after it and where the damaged file was copied.
    void repairedBoxIsReportedOnceTheHomeScreenShows_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // The expected text stops before the copy's path, which the test adds once it has found
        // the copy's file name.
        QTest::newRow("en") << QString() << "The file of \"profiles\" was damaged and has been repaired. Entries that "
                                            "could not be read: 1; later entries kept: 4. The damaged file was copied to ";
        QTest::newRow("ru") << "ru" << QString::fromUtf8("Файл «profiles» был повреждён и восстановлен. Не удалось прочитать "
                                                        "записей: 1; сохранено последующих записей: 4. Повреждённый файл "
                                                        "скопирован в ");
    }

    void repairedBoxIsReportedOnceTheHomeScreenShows()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // Filled inside the preparation step, which captures it by reference, so the folder is
        // known after the fixture is built.
        QString folder;
        ScreenFixture ui([&](TempStorage &storage) {
            // An empty file name gives the storage folder itself.
            folder = storage.filePath(QString());
            if (!language.isEmpty())
                blockingWait(storage->setLocale(language));
            QList<ConnectionProfile> saved;
            // Five saves in this order make "Damaged" the second frame; with the deletion of the
            // first profile added after them, four changes follow the damaged frame.
            for (const char *name : {"Deleted later", "Damaged", "Third", "Fourth", "Fifth"}) {
                saved << profile(QString::fromLatin1(name));
                blockingWait(storage->saveProfile(saved.last()));
            }
            // The deletion is written after all five saves, so it is one of the four later entries
            // that must survive.
            blockingWait(storage->deleteProfile(saved.first().id));
            // The box is damaged only after every write, and reopen follows so the storage opens
            // the damaged file.
            QVERIFY(damageSecondFrame(storage.filePath(QStringLiteral("profiles.box"))));
            storage.reopen();
        });
        // Exactly one damaged copy, named after the box, must be in the folder.
        const QStringList copies = QDir(folder).entryList({QStringLiteral("profiles.box.damaged-*")});
        QCOMPARE(copies.size(), 1);
        // The notice is the expected text followed by the copy's full path.
        QCOMPARE(ui.waitForNotice(expected), expected + QDir(folder).filePath(copies.first()));
        // "Damaged" is lost and "Deleted later" stays deleted; the three others show in name
        // order.
        QTRY_COMPARE(textsOf(ui.items(QStringLiteral("cardName"))),
                     (QStringList{QStringLiteral("Fifth"), QStringLiteral("Fourth"), QStringLiteral("Third")}));
    }

    // A refusal the program puts into words itself is Russian under Russian, from the lead-in to the cause.
    void refusedConnectIsWordedInTheChosenLanguage_data()
    {
        // The rows give the language and the lead-in expected before the cause in that language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lead");
        QTest::newRow("en") << "en" << "Connection error: the broker refused the connection: ";
        QTest::newRow("ru") << "ru" << "Ошибка подключения: брокер отклонил подключение: ";
    }

    void refusedConnectIsWordedInTheChosenLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, lead);
        // A user name without its password on the listener that wants both.
        const ConnectionProfile refused = profile(QStringLiteral("Refused"))
                                              .copyWith({.host = QStringLiteral("127.0.0.1"),
                                                         .port = qEnvironmentVariableIntValue("TORVIK_TEST_MQTT_AUTH_PORT"),
                                                         .username = qEnvironmentVariable("TORVIK_TEST_MQTT_USER"),
                                                         .autoReconnect = false});
        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so the
        // port depends on the test environment.
        ScreenFixture ui(storing({refused}, language));
        ui.click(QStringLiteral("connectionCard"));
        const QString notice = ui.waitForNotice(lead);
        QVERIFY2(notice.startsWith(lead), qPrintable(notice));
        // The cause is whatever follows the lead-in; it must not be empty.
        const QString cause = notice.mid(lead.size());
        QVERIFY2(!cause.isEmpty(), qPrintable(notice));
        // Under Russian, the cause may contain no Latin letter, which catches an English cause
        // joined to a Russian lead-in.
        if (language == QLatin1String("ru"))
            QVERIFY2(!cause.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(notice));
    }

    void lockedKeyringKeepsTheProfileAndSaysWhy_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("why");
        QTest::newRow("en") << "en" << "The system keyring is locked";
        QTest::newRow("ru") << "ru" << "Системное хранилище паролей заблокировано";
    }

    void lockedKeyringKeepsTheProfileAndSaysWhy()
    {
        QFETCH(QString, language);
        QFETCH(QString, why);
        ScreenFixture ui(storing({profile(QStringLiteral("Kept"))}, language));
        // The lock is taken only after the fixture has stored the profile, so the save itself ran
        // with the keyring open.
        KeyringLock lock;
        ui.click(QStringLiteral("deleteButton"));
        // Clicking Delete before the dialog has opened fully could miss the button.
        QTest::qWait(300); // the dialog's opening transition
        ui.click(QStringLiteral("confirmYes"));
        // The notice starts with the reason, so a failed delete is reported and not passed over
        // silently.
        QVERIFY(ui.waitForNotice(why).startsWith(why));
        // The profile stays both in storage and on screen after the refused delete.
        QCOMPARE(ui.storage().listProfiles().size(), 1);
        QCOMPARE(ui.items(QStringLiteral("connectionCard")).size(), 1);
    }

    // The card list follows the profile list with minimal changes, so only an inserted card plays its entrance.
    // Once the cards of a list longer than the window have entered, the screen runs no animation: it draws no
    // frame until something changes. Every card seen stands at its place, whole.
    void homeScreenSettlesOnceTheCardsHaveEntered()
    {
        QList<ConnectionProfile> profiles;
        // i % 3 gives the cards 0, 1 and 2 subscriptions in turn, so cards with and without a
        // count tag are mixed.
        for (int i = 0; i < 20; ++i)
            profiles.append(profile(QStringLiteral("Broker %1").arg(i, 2, 10, QLatin1Char('0')), i % 3));
        ScreenFixture ui(storing(profiles));
        QTRY_VERIFY(!ui.items(QStringLiteral("cardName")).isEmpty());
        // On failure, the message names the animations still running.
        QTRY_VERIFY2(runningAnimationsUnder(ui.window()).isEmpty(),
            qPrintable(runningAnimationsUnder(ui.window()).join(QStringLiteral(", "))));
        // The ListView's contentItem holds the rows, the delegates that are its direct children.
        const auto *rows = ui.item(QStringLiteral("profileList"))->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *name : ui.items(QStringLiteral("cardName"))) {
            QQuickItem *card = name;
            // Climbs from the name until the item's parent is a direct child of rows: the item
            // reached is the card, and its parent is the row delegate.
            while (card->parentItem() && card->parentItem()->parentItem() != rows)
                card = card->parentItem();
            // An opacity of exactly 1 on the delegate means its entrance has ended.
            QCOMPARE(card->parentItem()->opacity(), 1.0);
            // The card sits at its delegate's origin, with no offset left from its entrance.
            QCOMPARE(card->position(), QPointF(0, 0));
        }
    }

    void cardListChangesOnlyWhatChanged()
    {
        TempStorage storage;
        ActiveProfileIdNotifier active(*storage);
        ConnectionsNotifier connections(*storage, active);
        ProfileListModel model;
        // The tester checks the model's consistency on each change it signals and reports problems
        // as QtTest failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSource(&connections);

        // A falsy result means the save reported no error.
        QVERIFY(!awaitTask(connections.save(profile(QStringLiteral("a")), {})));
        QVERIFY(!awaitTask(connections.save(profile(QStringLiteral("c")), {})));
        // Marking both rows as entered clears their entering state, so the check below can tell
        // the new row apart.
        for (int row = 0; row < model.rowCount(); ++row)
            model.markEntered(model.index(row).data(ProfileListModel::ProfileIdRole).toString());

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // "b" sorts between "a" and "c", so one insert at row 1 is expected and no reset.
        QVERIFY(!awaitTask(connections.save(profile(QStringLiteral("b")), {})));
        QCOMPARE(inserted.size(), 1);
        // The second argument of rowsInserted is the first new row.
        QCOMPARE(inserted[0][1].toInt(), 1);
        QCOMPARE(reset.size(), 0);
        QList<bool> entering;
        for (int row = 0; row < model.rowCount(); ++row)
            entering.append(model.index(row).data(ProfileListModel::EnteringRole).toBool());
        // Only the inserted row is still entering; the marked rows keep their state.
        QCOMPARE(entering, (QList<bool>{false, true, false}));

        // A renamed profile moves to its sorted place and keeps its row identity.
        const ConnectionProfile first = connections.value().constFirst();
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        // Renaming "a" to "z" moves it from row 0 to the end, which is signalled as one move and
        // not as a remove plus insert.
        QVERIFY(!awaitTask(connections.save(first.copyWith({.name = QStringLiteral("z")}), {})));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(model.index(2).data(ProfileListModel::NameRole).toString(), QStringLiteral("z"));
        // The moved row is not entering: it keeps the entered mark given to "a", so it plays no
        // entrance.
        QCOMPARE(model.index(2).data(ProfileListModel::EnteringRole).toBool(), false);
    }
};

// Creates the application object the window needs and runs each private slot in turn.
QTEST_MAIN(HomeScreenTest)
#include "test_home_screen.moc"
