// The connection editor in the real program's window: validation on save, what is stored and how, the subscription
// list, the password (also when the keyring is locked), keyboard order and accessibility.
#include "support/keyring_lock.h"
#include "support/screen_fixture.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

const QString kExistingId = QStringLiteral("existing");

const ConnectionProfile &existing()
{
    static const ConnectionProfile profile = [] {
        ConnectionProfile p = ConnectionProfile::blank().copyWith({.name = QStringLiteral("Existing"),
            .clientId = QStringLiteral("existing-client"),
            .subscriptions
            = std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("keep/#"), 1}})});
        p.id = kExistingId;
        return p;
    }();
    return profile;
}

// The window with one stored profile (and its password, when given), the editor open on it.
ScreenFixture::Prepare storingExisting(const QString &password = {}, const QString &language = {})
{
    return [password, language](TempStorage &storage) {
        blockingWait(storage->saveProfile(existing()));
        if (!password.isEmpty())
            blockingWait(storage->writePassword(kExistingId, password));
        if (!language.isEmpty())
            blockingWait(storage->setLocale(language));
    };
}

bool openEditor(ScreenFixture &ui, const QString &cardButton)
{
    ui.click(cardButton);
    return ui.waitForScreen(QStringLiteral("connectionEditScreen"))
        && QTest::qWaitFor([&] { return ui.currentScreen()->property("loaded").toBool(); });
}

bool openNew(ScreenFixture &ui)
{
    ui.click(QStringLiteral("emptyStateAddButton"));
    return ui.waitForScreen(QStringLiteral("connectionEditScreen"));
}

QString text(ScreenFixture &ui, const QString &name)
{
    QQuickItem *item = ui.item(name);
    return item ? item->property("text").toString() : QString();
}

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
    if (!ui.waitForScreen(QStringLiteral("connectionsHomeScreen")))
        return std::nullopt;
    const QList<ConnectionProfile> all = ui.storage().listProfiles();
    return all.size() == 1 ? std::optional(all.constFirst()) : std::nullopt;
}

} // namespace

class ConnectionEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void portIsCheckedOnSave_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("stored"); // 0: refused
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("65535") << "65535" << 65535;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("65536") << "65536" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("too large to parse") << "99999999999999999999" << 0;
    }

    void portIsCheckedOnSave()
    {
        QFETCH(QString, port);
        QFETCH(int, stored);
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        ui.typeInto(QStringLiteral("portField"), port);
        QVERIFY(ui.items(QStringLiteral("portFieldError")).isEmpty()); // nothing is checked while typing
        ui.click(QStringLiteral("saveButton"));
        if (stored == 0) {
            QTRY_COMPARE(text(ui, QStringLiteral("portFieldError")), QStringLiteral("Port must be 1–65535"));
            QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionEditScreen"));
            QVERIFY(ui.storage().listProfiles().isEmpty());
        } else {
            const auto saved = savedProfile(ui);
            QVERIFY(saved);
            QCOMPARE(saved->port, stored);
        }
    }

    void nameIsRequiredAndStoredTrimmed()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("   "));
        ui.typeInto(QStringLiteral("hostField"), QString());
        ui.click(QStringLiteral("saveButton"));
        QTRY_COMPARE(text(ui, QStringLiteral("nameFieldError")), QStringLiteral("Name is required"));
        QCOMPARE(text(ui, QStringLiteral("hostFieldError")), QStringLiteral("Host is required"));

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
        QVERIFY(ui.item(QStringLiteral("noSubscriptions")));

        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("sensors/#"));
        ui.click(QStringLiteral("subscribeButton"));
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("  other/topic  \n")); // Enter adds too
        QCOMPARE(
            chips(ui), (QStringList{QStringLiteral("sensors/#  ·  QoS 0"), QStringLiteral("other/topic  ·  QoS 0")}));
        QCOMPARE(text(ui, QStringLiteral("topicField")), QString());

        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("   "));
        ui.click(QStringLiteral("subscribeButton"));
        QCOMPARE(chips(ui).size(), 2);
        QCOMPARE(text(ui, QStringLiteral("topicField")), QStringLiteral("   "));

        ui.choose(QStringLiteral("newQosChoice"), QStringLiteral("QoS 1"));
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("sensors/#"));
        ui.click(QStringLiteral("subscribeButton"));
        QCOMPARE(
            chips(ui), (QStringList{QStringLiteral("other/topic  ·  QoS 0"), QStringLiteral("sensors/#  ·  QoS 1")}));

        // The remove button inside the chip shown first (the order of found children is not the screen's).
        QQuickItem *removeFirst = nullptr;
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

    void hiddenWebSocketPathIsStillSavedAndWillPayloadIsKeptAsTyped()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        QVERIFY(ui.items(QStringLiteral("wsPathField")).isEmpty());
        ui.click(QStringLiteral("useWebSocketSwitch"));
        ui.typeInto(QStringLiteral("wsPathField"), QStringLiteral("/ws"));
        ui.click(QStringLiteral("useWebSocketSwitch"));
        QTRY_VERIFY(ui.items(QStringLiteral("wsPathField")).isEmpty());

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
        ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Renamed"));
        ui.typeInto(QStringLiteral("passwordField"), QStringLiteral("other"));
        ui.typeInto(QStringLiteral("topicField"), QStringLiteral("new/topic\n"));
        ui.click(QStringLiteral("backButton"));
        QVERIFY(ui.waitForScreen(QStringLiteral("connectionsHomeScreen")));

        const ConnectionProfile stored = ui.storage().listProfiles().value(0);
        QCOMPARE(QString::fromStdString(stored.toJson().dump()), QString::fromStdString(existing().toJson().dump()));
        QCOMPARE(blockingWait(ui.storage().readPassword(kExistingId)), std::optional(QStringLiteral("s3cret")));
    }

    void storedPasswordIsShownHiddenAndNeverExposedWhileHidden()
    {
        ScreenFixture ui(storingExisting(QStringLiteral("s3cret")));
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        QQuickItem *field = ui.item(QStringLiteral("passwordField"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("s3cret"));
        QCOMPARE(field->property("echoMode").toInt(), 2); // TextInput.Password

        QAccessible::setActive(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
        QVERIFY(accessible);
        QVERIFY(accessible->state().passwordEdit);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Password"));
        QVERIFY(!accessible->text(QAccessible::Value).contains(QStringLiteral("s3cret")));
        if (QAccessibleTextInterface *textInterface = accessible->textInterface())
            QVERIFY(!textInterface->text(0, textInterface->characterCount()).contains(QStringLiteral("s3cret")));

        ui.click(QStringLiteral("passwordFieldVisibility"));
        QCOMPARE(field->property("echoMode").toInt(), 0);
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("s3cret"));
    }

    // A keyring that cannot be read must never cost the user the stored password.
    void lockedKeyringKeepsTheStoredPassword()
    {
        ScreenFixture ui(storingExisting(QStringLiteral("s3cret")));
        {
            KeyringLock lock;
            QVERIFY(openEditor(ui, QStringLiteral("editButton")));
            QVERIFY(ui.waitForNotice(QStringLiteral("Could not read the stored password: ")).size() > 36);
            QCOMPARE(text(ui, QStringLiteral("passwordField")), QString());

            ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Renamed"));
            ui.click(QStringLiteral("saveButton"));
            QVERIFY(ui.waitForScreen(QStringLiteral("connectionsHomeScreen")));
            QCOMPARE(ui.storage().listProfiles().value(0).name, QStringLiteral("Renamed"));

            // Typing a new password while the keyring is locked: nothing is saved, and the user is told.
            QVERIFY(openEditor(ui, QStringLiteral("editButton")));
            ui.typeInto(QStringLiteral("passwordField"), QStringLiteral("new"));
            ui.typeInto(QStringLiteral("nameField"), QStringLiteral("Again"));
            ui.click(QStringLiteral("saveButton"));
            QVERIFY(ui.waitForNotice(QStringLiteral("Could not save: ")).size() > 16);
            QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionEditScreen"));
            QCOMPARE(text(ui, QStringLiteral("nameField")), QStringLiteral("Again"));
        }
        QCOMPARE(ui.storage().listProfiles().value(0).name, QStringLiteral("Renamed"));
        QCOMPARE(blockingWait(ui.storage().readPassword(kExistingId)), std::optional(QStringLiteral("s3cret")));
    }

    void tabFollowsTheFormAndEnterKeepsInput()
    {
        ScreenFixture ui;
        QVERIFY(openNew(ui));
        ui.click(QStringLiteral("nameField"));
        QStringList order{ui.window()->activeFocusItem()->objectName()};
        for (int i = 0; i < 6; ++i) {
            ui.key(Qt::Key_Tab);
            order.append(ui.window()->activeFocusItem()->objectName());
        }
        QCOMPARE(order,
            (QStringList{QStringLiteral("nameField"), QStringLiteral("hostField"), QStringLiteral("portField"),
                QStringLiteral("clientIdField"), QStringLiteral("protocolChoiceBox"), QStringLiteral("usernameField"),
                QStringLiteral("passwordField")}));

        ui.typeInto(QStringLiteral("willTopicField"), QStringLiteral("last/words\n"));
        QCOMPARE(text(ui, QStringLiteral("willTopicField")), QStringLiteral("last/words"));
        QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("connectionEditScreen"));
    }

    void russianEditorShowsNoEnglishTextOfItsTable()
    {
        ScreenFixture ui(storingExisting({}, QStringLiteral("ru")));
        QVERIFY(openEditor(ui, QStringLiteral("editButton")));
        ui.typeInto(QStringLiteral("nameField"), QString());
        ui.click(QStringLiteral("useWebSocketSwitch"));
        ui.click(QStringLiteral("saveButton"));
        QTRY_VERIFY(!ui.items(QStringLiteral("nameFieldError")).isEmpty());

        const QStringList texts = ui.visibleTexts();
        for (const char *english : {"Edit connection", "Save", "Name", "Host", "Port", "Client ID", "Protocol version",
                 "Username", "Password", "Keep-alive (s)", "Reconnect delay (s)", "Auto-reconnect", "Use TLS",
                 "Use WebSocket", "WebSocket path", "Subscriptions", "Topic filter (e.g. sensors/#)", "Subscribe",
                 "Will topic", "Will payload", "Will QoS", "At most once (0)", "Will retain", "Name is required"})
            QVERIFY2(!texts.contains(QLatin1String(english)), english);
        for (const char *russian : {"Изменить подключение", "Имя", "Путь WebSocket", "Не более раза (0)",
                 "Имя обязательно", "Сохранить", "Фильтр (например sensors/#)"})
            QVERIFY2(texts.contains(QString::fromUtf8(russian)), russian);
    }
};

QTEST_MAIN(ConnectionEditorTest)
#include "test_connection_editor.moc"
