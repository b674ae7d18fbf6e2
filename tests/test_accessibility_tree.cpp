// Every screen as a screen reader and the keyboard reach it: the accessibility tree walked from the window (names equal
// to what is shown, no hidden item exposed, checked states told) and every control reached by Tab, on the home screen,
// in a dialog, the editor, the settings and the connected workspace in both views, in both languages.
#include "app/notices.h"
#include "providers/conn_state_provider.h"
#include "support/accessibility_audit.h"
#include "support/quick_items.h"
#include "support/test_broker.h"
#include "support/workspace_fixture.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

using namespace accessibility_audit;
using test_broker::profileWith;

namespace {

// What the audit found on the screen showing now, each line headed by `screen`.
QStringList auditFaults(WorkspaceFixture &ui, const QString &screen)
{
    const QList<Exposed> tree = exposedTree(ui.window());
    QStringList faults = treeFaults(tree);
    for (const QString &missed : unreachable(tree, tabChain(ui.window())))
        faults << QStringLiteral("not reached by Tab: ") + missed;
    for (QString &fault : faults)
        fault.prepend(screen + QStringLiteral(": "));
    return faults;
}

// The exposed node of `item`, or an empty node when the item is not exposed.
Exposed exposedNode(QQuickWindow *window, const QQuickItem *item)
{
    const QList<Exposed> tree = exposedTree(window);
    const auto found
        = std::find_if(tree.begin(), tree.end(), [item](const Exposed &node) { return node.item == item; });
    return found == tree.end() ? Exposed{} : *found;
}

// Waits until the screen called `name` is on top and its entrance has ended.
bool waitForScreen(WorkspaceFixture &ui, const QString &name)
{
    const bool shown = QTest::qWaitFor([&] { return ui.currentScreen() && ui.currentScreen()->objectName() == name; });
    ui.settle();
    return shown;
}

} // namespace

class AccessibilityTreeTest : public QObject
{
    Q_OBJECT

private slots:
    // The audit on every screen: home with a profile, a delete question, the editor, the settings, the connected
    // workspace with traffic in the tree (a topic selected, a notice showing) and in the panels. Dialogs, the editor
    // and the settings are left with Escape.
    void everyScreenPassesTheAudit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Russian") << "ru";
    }

    void everyScreenPassesTheAudit()
    {
        QFETCH(QString, language);
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui([&](StorageService &storage) {
            WorkspaceFixture::storing(profile, Settings::ViewMode::tree)(storage);
            blockingWait(storage.setLocale(language));
        });
        QStringList faults;

        QTRY_VERIFY(!ui.items(QStringLiteral("connectionCard")).isEmpty());
        ui.settle();
        faults << auditFaults(ui, QStringLiteral("home"));

        ui.click(QStringLiteral("deleteButton"));
        ui.settle();
        faults << auditFaults(ui, QStringLiteral("delete profile dialog"));
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(ui.items(QStringLiteral("confirmYes")).isEmpty());
        ui.settle();

        ui.click(QStringLiteral("editButton"));
        QVERIFY(waitForScreen(ui, QStringLiteral("connectionEditScreen")));
        QTRY_VERIFY(ui.currentScreen()->property("loaded").toBool());
        faults << auditFaults(ui, QStringLiteral("editor"));
        ui.key(Qt::Key_Escape);
        QVERIFY(waitForScreen(ui, QStringLiteral("connectionsHomeScreen")));

        ui.click(QStringLiteral("settingsButton"));
        QVERIFY(waitForScreen(ui, QStringLiteral("settingsScreen")));
        faults << auditFaults(ui, QStringLiteral("settings"));
        ui.key(Qt::Key_Escape);
        QVERIFY(waitForScreen(ui, QStringLiteral("connectionsHomeScreen")));

        ui.openWorkspace(profile.id);
        emit ui.scope().mqttService()->stateChanged(MqttConnState::connected);
        ui.deliver(QStringLiteral("plant/boiler/temp"), "71.5", 1, true);
        ui.deliver(QStringLiteral("plant/boiler/temp"), "72.0", 1, true);
        ui.deliver(QStringLiteral("plant/pump"), "{\"on\":true}");
        ui.deliver(QStringLiteral("status"), "ok", 0, false, true);
        QTRY_VERIFY(ui.treeRow(QStringLiteral("plant")));
        ui.click(ui.treeRow(QStringLiteral("plant")));
        ui.settle();
        ui.click(ui.treeRow(QStringLiteral("plant/boiler")));
        ui.settle();
        ui.click(ui.treeRow(QStringLiteral("plant/boiler/temp")));
        ui.settle();
        ui.scope().notices()->showError(QStringLiteral("Publish failed: the topic is not valid"));
        ui.settle();
        faults << auditFaults(ui, QStringLiteral("workspace, tree"));

        ui.click(QStringLiteral("deleteTopicButton"));
        ui.settle();
        faults << auditFaults(ui, QStringLiteral("delete topic dialog"));
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(ui.items(QStringLiteral("confirmYes")).isEmpty());
        ui.settle();

        ui.click(QStringLiteral("viewModeButton"));
        QTRY_VERIFY(!ui.items(QStringLiteral("messagePanel")).isEmpty());
        ui.settle();
        faults << auditFaults(ui, QStringLiteral("workspace, panels"));

        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The segments of the messages toolbar are one group of radio buttons with the chosen one checked; the card headers
    // are toggle buttons, pressed while their card is open, and the publish card's is named apart from the Publish
    // button.
    void segmentsAndCardHeadersTellTheirState()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        ui.deliver(QStringLiteral("t"), "1");
        QTRY_VERIFY(ui.treeRow(QStringLiteral("t")));
        ui.click(ui.treeRow(QStringLiteral("t")));
        ui.settle();

        QList<Exposed> segments;
        for (int i = 0; i < 2; ++i)
            segments << exposedNode(ui.window(), ui.item(QStringLiteral("modeChoice_%1").arg(i)));
        for (const Exposed &segment : segments) {
            QCOMPARE(segment.role, QAccessible::RadioButton);
            QVERIFY(segment.state.checkable);
        }
        QVERIFY(segments[0].state.checked != segments[1].state.checked);
        const int other = segments[0].state.checked ? 1 : 0;
        ui.click(segments[other].item);
        QTRY_VERIFY(exposedNode(ui.window(), segments[other].item).state.checked);
        QVERIFY(!exposedNode(ui.window(), segments[1 - other].item).state.checked);

        QQuickItem *header = ui.item(QStringLiteral("publishCardHeader"));
        Exposed node = exposedNode(ui.window(), header);
        QCOMPARE(node.role, QAccessible::Button);
        QVERIFY(node.state.checkable);
        QVERIFY(node.state.checked);
        QCOMPARE(node.name, QStringLiteral("Publish card"));
        QCOMPARE(exposedNode(ui.window(), ui.item(QStringLiteral("publishCardButton"))).name,
                 QStringLiteral("Publish"));
        ui.click(header);
        QTRY_VERIFY(!exposedNode(ui.window(), header).state.checked);
        QCOMPARE(QAccessible::queryAccessibleInterface(header)->text(QAccessible::Description),
                 QStringLiteral("Collapsed"));

        node = exposedNode(ui.window(), ui.item(QStringLiteral("messagesSectionHeader")));
        QCOMPARE(node.role, QAccessible::Button);
        QCOMPARE(node.name, QStringLiteral("Messages (1)"));
        QVERIFY(node.state.checked);
    }

    // The errors that saving shows under the editor's fields are alerts named by their whole text.
    void fieldErrorsAreAlerts()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        QTRY_VERIFY(!ui.items(QStringLiteral("connectionCard")).isEmpty());
        ui.click(QStringLiteral("editButton"));
        QVERIFY(waitForScreen(ui, QStringLiteral("connectionEditScreen")));
        ui.typeInto(ui.item(QStringLiteral("nameField")), QString());
        ui.typeInto(ui.item(QStringLiteral("portField")), QStringLiteral("0"));
        ui.click(QStringLiteral("saveAction"));
        for (const QString name : {QStringLiteral("nameFieldError"), QStringLiteral("portFieldError")}) {
            QTRY_VERIFY2(!ui.items(name).isEmpty(), qPrintable(name));
            QQuickItem *label = ui.item(name);
            const Exposed node = exposedNode(ui.window(), label);
            QCOMPARE(node.role, QAccessible::AlertMessage);
            QVERIFY(!textOf(label).isEmpty());
            QCOMPARE(node.name, textOf(label));
        }
    }

    // The state dot is read as the state in words; a notice is an alert whose name is its whole text while it shows,
    // and leaves the accessibility tree when it goes.
    void stateAndNoticesAreAnnounced()
    {
        const ConnectionProfile profile = profileWith(QStringLiteral("Local"), {QStringLiteral("#")});
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        emit ui.scope().mqttService()->stateChanged(MqttConnState::connected);
        QQuickItem *dot = ui.item(QStringLiteral("stateDot"));
        QTRY_COMPARE(exposedNode(ui.window(), dot).name, QStringLiteral("Connected"));

        QQuickItem *bar = itemsUnder(ui.window()->contentItem(), QStringLiteral("noticeBar")).value(0);
        QVERIFY(bar);
        QVERIFY(!exposedNode(ui.window(), bar).item);
        const QString text = QStringLiteral("Connection error: ") + QString(QLatin1Char('x')).repeated(400);
        ui.scope().notices()->showError(text);
        QTRY_VERIFY(exposedNode(ui.window(), bar).item);
        const Exposed node = exposedNode(ui.window(), bar);
        QCOMPARE(node.role, QAccessible::AlertMessage);
        QCOMPARE(node.name, text);

        ui.click(QStringLiteral("noticeDismissButton"));
        QTRY_VERIFY(!exposedNode(ui.window(), bar).item);
    }
};

QTEST_MAIN(AccessibilityTreeTest)
#include "test_accessibility_tree.moc"
