// Many rounds through the real window the way a user comes and goes: from home
// to the workspace of a broker that answers, of a closed port, of a port that
// never answers CONNECT and of a broker that dies mid-session; both views, a
// selection and a publish there; Disconnect; then the editor, opened and saved,
// while what the workspace started is still settling. No QML warning may
// appear: a binding of a page that is gone starts life as one.
#include "providers/view_mode_notifier.h"
#include "support/private_broker.h"
#include "support/quick_items.h"
#include "support/test_broker.h"
#include "support/workspace_fixture.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// A port that accepts TCP connections and never says a word.
class SilentPort {
public:
  SilentPort() {
    if (!m_server.listen(QHostAddress::LocalHost))
      qFatal("cannot listen");
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection())
        socket->setParent(&m_server);
    });
  }
  [[nodiscard]] int port() const { return m_server.serverPort(); }

private:
  QTcpServer m_server;
};

ConnectionProfile profile(const QString &name, int port, const QString &filter,
                          bool autoReconnect) {
  ConnectionProfile profile = test_broker::profileFor(port);
  profile.name = name;
  profile.autoReconnect = autoReconnect;
  profile.reconnectDelaySeconds = 1;
  profile.subscriptions = std::make_shared<const QList<Subscription>>(
      QList<Subscription>{{filter, 0}});
  return profile;
}

} // namespace

class NavigationStressTest : public QObject {
  Q_OBJECT

private slots:
  void roundsThroughEveryKindOfSession();

private:
  // The steps of one round, each failing the test when the window does not
  // follow.
  void connect(const QString &name);
  void workWithTheSession(const QString &prefix);
  void disconnect();
  void editAndSave(const QString &name);

  // Waits until the navigation stack is on the screen called `name` with no
  // transition running.
  [[nodiscard]] bool settledOn(const char *name) const;

  WorkspaceFixture *m_ui = nullptr;
  int m_published = 0;
};

bool NavigationStressTest::settledOn(const char *name) const {
  return QTest::qWaitFor([&] {
    QQuickItem *screen = m_ui->currentScreen();
    return screen && screen->objectName() == QLatin1String(name) &&
           !navigationStackOf(m_ui->window())->property("busy").toBool();
  });
}

void NavigationStressTest::connect(const QString &name) {
  QVERIFY(settledOn("connectionsHomeScreen"));
  m_ui->connectFromHome(name);
  QCOMPARE(m_ui->currentScreen()->objectName(),
           QStringLiteral("workspaceScreen"));
}

// Publishes from the view shown, selects the topic in the tree and switches the
// view mode there and back.
void NavigationStressTest::workWithTheSession(const QString &prefix) {
  WorkspaceFixture &ui = *m_ui;
  QTRY_VERIFY(ui.scope().connState()->connected());
  const QString topic =
      prefix + QStringLiteral("/t") + QString::number(++m_published);
  const bool tree = ui.scope().viewMode()->value() == Settings::ViewMode::tree;
  const QString field = tree ? QStringLiteral("publishCardTopicField")
                             : QStringLiteral("publishTopicField");
  const QString button = tree ? QStringLiteral("publishCardButton")
                              : QStringLiteral("publishButton");
  QTRY_VERIFY(ui.item(button)->isEnabled());
  ui.typeInto(ui.item(field), topic);
  ui.typeInto(ui.item(tree ? QStringLiteral("publishCardPayloadField")
                           : QStringLiteral("publishPayloadField")),
              QStringLiteral("v"));
  ui.click(button);
  QTRY_VERIFY(!ui.scope().messages()->topicsUnder(topic).isEmpty());

  if (!tree)
    ui.click(QStringLiteral("viewModeButton"));
  QTRY_VERIFY(ui.treeRow(prefix));
  ui.click(ui.treeRow(prefix));
  QTRY_COMPARE(textOf(ui.item(QStringLiteral("pathText"))), prefix);
  ui.click(QStringLiteral("viewModeButton"));
  QTRY_VERIFY(!ui.items(QStringLiteral("messagePanel")).isEmpty());
  if (tree)
    ui.click(QStringLiteral("viewModeButton"));
}

void NavigationStressTest::disconnect() {
  // Clicked twice, as a user does when leaving takes a moment.
  QQuickItem *button = m_ui->item(QStringLiteral("disconnectButton"));
  m_ui->click(button);
  if (m_ui->currentScreen()->objectName() == QLatin1String("workspaceScreen"))
    m_ui->click(button);
  QVERIFY(settledOn("connectionsHomeScreen"));
  // What the page left behind goes now, not at some later allocation of the
  // editor: a binding or handler that still reaches it then fails here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qmlEngine(m_ui->window())->collectGarbage();
}

// Opens the editor on the card called `name`, types the name anew and saves:
// the home screen returns.
void NavigationStressTest::editAndSave(const QString &name) {
  WorkspaceFixture &ui = *m_ui;
  QQuickItem *card = nullptr;
  QTRY_VERIFY((card = [&]() -> QQuickItem * {
    for (QQuickItem *candidate : ui.items(QStringLiteral("connectionCard"))) {
      if (candidate->property("profileName").toString() == name)
        return candidate;
    }
    return nullptr;
  }()));
  ui.settle(); // the card's entrance
  ui.click(ui.item(QStringLiteral("editButton"), card));
  QVERIFY(settledOn("connectionEditScreen"));
  QTRY_VERIFY(ui.currentScreen()->property("loaded").toBool());
  ui.typeInto(ui.item(QStringLiteral("nameField")), name);
  ui.click(QStringLiteral("saveAction"));
  QVERIFY(settledOn("connectionsHomeScreen"));
}

// A step of a round; the round ends at the first step that fails.
#define STEP(call)                                                             \
  do {                                                                         \
    call;                                                                      \
    if (QTest::currentTestFailed())                                            \
      return;                                                                  \
  } while (false)

void NavigationStressTest::roundsThroughEveryKindOfSession() {
  // Any warning fails the test where it appears: QML's about bindings and
  // handlers above all.
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

  const QString prefix = test_broker::uniqueName(QStringLiteral("nav"));
  SilentPort silent;
  PrivateBroker dying;
  const int dyingPort = dying.addListener();
  dying.start();
  const QList<ConnectionProfile> profiles{
      profile(QStringLiteral("Good"), test_broker::tcpPort(),
              prefix + QStringLiteral("/#"), false),
      profile(QStringLiteral("Refused"), test_broker::closedPort(), QStringLiteral("#"),
              false),
      profile(QStringLiteral("Unanswered"), silent.port(), QStringLiteral("#"),
              false),
      profile(QStringLiteral("Dying"), dyingPort, prefix + QStringLiteral("/#"),
              true),
  };
  WorkspaceFixture ui([&](StorageService &storage) {
    for (const ConnectionProfile &each : profiles)
      blockingWait(storage.saveProfile(each));
  });
  m_ui = &ui;

  const int rounds = qEnvironmentVariableIntValue("TORVIK_STRESS_ROUNDS") > 0
                         ? qEnvironmentVariableIntValue("TORVIK_STRESS_ROUNDS")
                         : 3;
  for (int round = 0; round < rounds; ++round) {
    STEP(connect(QStringLiteral("Good")));
    STEP(workWithTheSession(prefix));
    STEP(disconnect());
    STEP(editAndSave(QStringLiteral("Good")));

    // Left before and after the refusal arrives.
    STEP(connect(QStringLiteral("Refused")));
    if (round % 2 == 0)
      QVERIFY(ui.waitForNotice(QStringLiteral("Connection error: "))
                  .startsWith(QStringLiteral("Connection error")));
    STEP(disconnect());
    STEP(editAndSave(QStringLiteral("Refused")));

    // Left while the connect still waits for an answer: it ends after the
    // workspace is gone.
    STEP(connect(QStringLiteral("Unanswered")));
    STEP(disconnect());
    STEP(editAndSave(QStringLiteral("Unanswered")));

    STEP(connect(QStringLiteral("Dying")));
    STEP(workWithTheSession(prefix));
    ui.click(QStringLiteral("workspaceSettingsButton"));
    QVERIFY(settledOn("settingsScreen"));
    dying.stop();
    QTRY_COMPARE(ui.scope().connState()->value(),
                 std::optional(MqttConnState::reconnecting));
    ui.click(QStringLiteral("backButton"));
    QVERIFY(settledOn("workspaceScreen"));
    // Left while reconnecting, or after the broker came back.
    if (round % 2 == 1) {
      dying.start();
      QTRY_VERIFY_WITH_TIMEOUT(ui.scope().connState()->connected(), 15000);
    }
    STEP(disconnect());
    if (round % 2 == 0)
      dying.start();
    STEP(editAndSave(QStringLiteral("Dying")));
  }
  m_ui = nullptr;
}

QTEST_MAIN(NavigationStressTest)
#include "test_navigation_stress.moc"
