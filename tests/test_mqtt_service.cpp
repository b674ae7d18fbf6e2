// The MQTT service against the real test broker: states, transports, what reaches the broker in CONNECT,
// message records, losses and automatic reconnect.
#include "services/mqtt_service.h"
#include "support/await_task.h"
#include "support/mqtt_observer.h"
#include "support/recorded_batches.h"
#include "support/tcp_proxy.h"
#include "support/test_broker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

Q_DECLARE_METATYPE(ConnectionProfile)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace test_broker;

namespace {

using S = MqttConnState;

} // namespace

class TestMqttService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectThenDisconnect();
    void connectWhileConnectedStartsOver();
    void failedConnectIsFaultedWithCause_data();
    void failedConnectIsFaultedWithCause();
    void unansweredConnectTimesOut();
    void transports_data();
    void transports();
    void keptSessionDeliversWhatWasMissed_data();
    void keptSessionDeliversWhatWasMissed();
    void willOnLoss_data();
    void willOnLoss();
    void arrivedRecords();
    void publishedRecords_data();
    void publishedRecords();
    void publishRefusals();
    void lossWithoutReconnect();
    void automaticReconnectSubscribesAgain_data();
    void automaticReconnectSubscribesAgain();
    void disposeEndsStreams();
};

void TestMqttService::initTestCase()
{
    // The trusted TLS listener's certificate is signed by the test CA: make it OpenSSL's default trust store.
    qputenv("SSL_CERT_FILE", qgetenv("TORVIK_TEST_CA_FILE"));
}

void TestMqttService::connectThenDisconnect()
{
    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy logSpy(&service, &MqttService::logLine);
    QCOMPARE(awaitTask(service.connect(profileFor(tcpPort()), std::nullopt)), std::nullopt);
    QCOMPARE(states(stateSpy), (QList<S>{S::connecting, S::connected}));
    QCOMPARE(service.state(), S::connected);
    QVERIFY(awaitTask(service.disconnect()) == std::nullopt);
    QCOMPARE(states(stateSpy), (QList<S>{S::connecting, S::connected, S::disconnected}));
    QCOMPARE(lines(logSpy), (QStringList{"v3 connected", "v3 disconnected"}));
    // A second disconnect changes nothing.
    QVERIFY(awaitTask(service.disconnect()) == std::nullopt);
    QCOMPARE(stateSpy.size(), 3);
}

void TestMqttService::connectWhileConnectedStartsOver()
{
    MqttService service;
    QCOMPARE(awaitTask(service.connect(profileFor(tcpPort()), std::nullopt)), std::nullopt);
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QCOMPARE(awaitTask(service.connect(profileFor(tcpPort(), MqttProtocol::v50), std::nullopt)), std::nullopt);
    QCOMPARE(states(stateSpy), (QList<S>{S::disconnected, S::connecting, S::connected}));
}

void TestMqttService::failedConnectIsFaultedWithCause_data()
{
    QTest::addColumn<ConnectionProfile>("profile");
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<QString>("cause");

    const int auth = envPort("TORVIK_TEST_MQTT_AUTH_PORT");
    const QString user = qEnvironmentVariable("TORVIK_TEST_MQTT_USER");
    const QString goodPassword = qEnvironmentVariable("TORVIK_TEST_MQTT_PASSWORD");

    TcpProxy closed{quint16(tcpPort())};
    const int closedPort = closed.port();
    closed.setAccepting(false);
    QTest::newRow("closed port") << profileFor(closedPort) << std::optional<QString>() << "Connection refused";

    ConnectionProfile unknownHost = profileFor(tcpPort());
    unknownHost.host = QStringLiteral("no-such-host.invalid");
    QTest::newRow("unknown host") << unknownHost << std::optional<QString>() << "DNS failure";

    ConnectionProfile wrongPassword = profileFor(auth);
    wrongPassword.username = user;
    QTest::newRow("wrong password v3") << wrongPassword << std::optional<QString>("nope") << "not authorized";
    wrongPassword.protocol = MqttProtocol::v50;
    QTest::newRow("wrong password v5") << wrongPassword << std::optional<QString>("nope") << "not authorized";
    // MQTT 3.1.1 never sends a password without a user name.
    QTest::newRow("password without user v3") << profileFor(auth) << std::optional<QString>(goodPassword)
                                               << "not authorized";
    // A password is never trimmed: spaces around the right one make it wrong.
    ConnectionProfile padded = profileFor(auth);
    padded.username = user;
    QTest::newRow("password with added spaces") << padded << std::optional<QString>(" " + goodPassword + "\t")
                                                << "not authorized";
    ConnectionProfile userOnly = profileFor(auth);
    userOnly.username = user;
    QTest::newRow("user without password") << userOnly << std::optional<QString>() << "not authorized";

    ConnectionProfile selfSigned = profileFor(envPort("TORVIK_TEST_MQTT_TLS_SELFSIGNED_PORT"));
    selfSigned.host = QStringLiteral("localhost");
    selfSigned.useTls = true;
    QTest::newRow("self-signed certificate") << selfSigned << std::optional<QString>()
                                             << "TLS verification failed: the server's certificate is self-signed";

    ConnectionProfile otherName = profileFor(envPort("TORVIK_TEST_MQTT_TLS_PORT"));
    otherName.useTls = true; // the certificate names localhost only
    QTest::newRow("host name mismatch") << otherName << std::optional<QString>()
                                        << "TLS verification failed: the server's certificate is for another address";

    ConnectionProfile badUrl = profileFor(envPort("TORVIK_TEST_MQTT_WS_PORT"));
    badUrl.useWebsocket = true;
    badUrl.host = QStringLiteral("http://127.0.0.1/mqtt");
    QTest::newRow("not a WebSocket address") << badUrl << std::optional<QString>() << "not a valid WebSocket address";

    // Credentials typed into the address never show.
    badUrl.host = QStringLiteral("http://user:secret@127.0.0.1/mqtt");
    QTest::newRow("credentials in a bad address") << badUrl << std::optional<QString>()
                                                  << "not a valid WebSocket address: http://127.0.0.1/mqtt";
    ConnectionProfile closedWs = profileFor(closedPort);
    closedWs.useWebsocket = true;
    closedWs.host = QStringLiteral("ws://user:secret@127.0.0.1/mqtt");
    QTest::newRow("credentials in a WebSocket address") << closedWs << std::optional<QString>()
                                                        << "Connection refused";
}

void TestMqttService::failedConnectIsFaultedWithCause()
{
    QFETCH(ConnectionProfile, profile);
    QFETCH(std::optional<QString>, password);
    QFETCH(QString, cause);

    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy logSpy(&service, &MqttService::logLine);
    const std::optional<QString> error = awaitTask(service.connect(profile, password));
    QVERIFY(error);
    QVERIFY2(error->contains(cause), qPrintable(*error));
    QCOMPARE(states(stateSpy), (QList<S>{S::connecting, S::faulted}));
    QCOMPARE(lines(logSpy), QStringList{"connect error: " + *error});
    // The password never shows in what the user or a log sees.
    if (password)
        QVERIFY(!error->contains(*password));
    QVERIFY(!error->contains(QLatin1String("secret")));
    // The failed client stays held until the next disconnect, which ends in disconnected.
    QVERIFY(awaitTask(service.disconnect()) == std::nullopt);
    QCOMPARE(states(stateSpy).last(), S::disconnected);
}

void TestMqttService::unansweredConnectTimesOut()
{
    // Takes the TCP connection and never sends a CONNACK.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> taken;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            taken << socket;
    });

    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> error = awaitTask(service.connect(profileFor(silent.serverPort()), std::nullopt));
    QVERIFY(error);
    QVERIFY2(error->contains(QLatin1String("timeout")), qPrintable(*error));
    QCOMPARE(states(stateSpy), (QList<S>{S::connecting, S::faulted}));
    // Three attempts, each given its five seconds.
    QCOMPARE(taken.size(), 3);
    QVERIFY2(clock.elapsed() >= 14000, qPrintable(QString::number(clock.elapsed())));
}

void TestMqttService::transports_data()
{
    QTest::addColumn<ConnectionProfile>("profile");
    QTest::addColumn<std::optional<QString>>("password");

    const int ws = envPort("TORVIK_TEST_MQTT_WS_PORT");
    for (MqttProtocol protocol : {MqttProtocol::v311, MqttProtocol::v50}) {
        const QByteArray version = protocol == MqttProtocol::v50 ? " v5" : " v3";
        QTest::newRow("tcp" + version) << profileFor(tcpPort(), protocol) << std::optional<QString>();

        ConnectionProfile tls = profileFor(envPort("TORVIK_TEST_MQTT_TLS_PORT"), protocol);
        tls.host = QStringLiteral("localhost");
        tls.useTls = true;
        QTest::newRow("tls trusted" + version) << tls << std::optional<QString>();

        ConnectionProfile url = profileFor(ws, protocol);
        url.useWebsocket = true;
        url.host = QStringLiteral("ws://127.0.0.1:1/mqtt"); // the port is replaced by the profile's
        QTest::newRow("websocket url" + version) << url << std::optional<QString>();

        // Without a path in the URL the profile's path is added, with its leading '/' when it lacks one.
        ConnectionProfile noPath = url;
        noPath.host = QStringLiteral("ws://127.0.0.1");
        noPath.wsPath = QStringLiteral("mqtt");
        QTest::newRow("websocket url without path" + version) << noPath << std::optional<QString>();

        ConnectionProfile bare = profileFor(ws, protocol);
        bare.useWebsocket = true;
        bare.wsPath = QStringLiteral("/mqtt");
        QTest::newRow("websocket bare host" + version) << bare << std::optional<QString>();

        // With WebSocket on, a ws:// address stays plain whatever the TLS switch says.
        ConnectionProfile plain = url;
        plain.useTls = true;
        QTest::newRow("websocket url ignores tls" + version) << plain << std::optional<QString>();

        // The user name goes trimmed, the password exactly as stored: its spaces belong to it.
        ConnectionProfile auth = profileFor(envPort("TORVIK_TEST_MQTT_AUTH_PORT"), protocol);
        auth.username = "  " + qEnvironmentVariable("TORVIK_TEST_MQTT_SPACED_USER") + " ";
        QTest::newRow("user name trimmed, password with spaces" + version)
            << auth << std::optional<QString>(qEnvironmentVariable("TORVIK_TEST_MQTT_SPACED_PASSWORD"));
    }
}

void TestMqttService::transports()
{
    QFETCH(ConnectionProfile, profile);
    QFETCH(std::optional<QString>, password);

    MqttService service;
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    const std::optional<QString> error = awaitTask(service.connect(profile, password));
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    const QString topic = uniqueName(QStringLiteral("transport/"));
    service.subscribe(topic, 1);
    // The message goes out through the connection and comes back through the broker.
    QVERIFY(service.publish(topic, QStringLiteral("round trip"), 1, false));
    QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy, topic).size(), 2, 5000);
    const auto arrived = records(recordSpy, topic).at(1);
    QCOMPARE(arrived->outgoing, false);
    QCOMPARE(arrived->payload, QByteArray("round trip"));
    QVERIFY(awaitTask(service.disconnect()) == std::nullopt);
}

void TestMqttService::keptSessionDeliversWhatWasMissed_data()
{
    QTest::addColumn<MqttProtocol>("protocol");
    QTest::newRow("v3") << MqttProtocol::v311;
    QTest::newRow("v5") << MqttProtocol::v50;
}

void TestMqttService::keptSessionDeliversWhatWasMissed()
{
    QFETCH(MqttProtocol, protocol);
    const QString topic = uniqueName(QStringLiteral("kept/"));
    ConnectionProfile profile = profileFor(tcpPort(), protocol);
    profile.cleanSession = false;

    MqttService service;
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    QVERIFY(awaitTask(service.connect(profile, std::nullopt)) == std::nullopt);
    service.subscribe(topic, 1);
    QVERIFY(awaitTask(service.disconnect()) == std::nullopt);

    MqttObserver observer(tcpPort());
    observer.publish(topic, "while away", 1);
    QVERIFY(awaitTask(service.connect(profile, std::nullopt)) == std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy, topic).size(), 1, 5000);
    QCOMPARE(records(recordSpy, topic).at(0)->payload, QByteArray("while away"));

    // A clean session afterwards drops what the broker kept.
    profile.cleanSession = true;
    QVERIFY(awaitTask(service.connect(profile, std::nullopt)) == std::nullopt);
}

void TestMqttService::willOnLoss_data()
{
    QTest::addColumn<MqttProtocol>("protocol");
    QTest::addColumn<QString>("willTopic");
    QTest::addColumn<int>("willQos");
    QTest::addColumn<int>("expectedQos");

    const QString topic = uniqueName(QStringLiteral("will/"));
    QTest::newRow("v3 qos 5 is 2") << MqttProtocol::v311 << topic + "a" << 5 << 2;
    QTest::newRow("v5 qos -1 is 0") << MqttProtocol::v50 << topic + "b" << -1 << 0;
    QTest::newRow("v3 empty topic: no will") << MqttProtocol::v311 << QString() << 1 << -1;
    QTest::newRow("v5 empty topic: no will") << MqttProtocol::v50 << QString() << 1 << -1;
}

void TestMqttService::willOnLoss()
{
    QFETCH(MqttProtocol, protocol);
    QFETCH(QString, willTopic);
    QFETCH(int, willQos);
    QFETCH(int, expectedQos);

    MqttObserver observer(tcpPort());
    observer.subscribe(QStringLiteral("will/#"));
    const qsizetype before = observer.received().size();
    TcpProxy proxy{quint16(tcpPort())};
    ConnectionProfile profile = profileFor(proxy.port(), protocol);
    profile.willTopic = willTopic;
    profile.willPayload = QStringLiteral("gone Ж");
    profile.willQos = willQos;
    profile.willRetain = true;

    MqttService service;
    QVERIFY(awaitTask(service.connect(profile, std::nullopt)) == std::nullopt);
    proxy.cut();
    if (expectedQos < 0) {
        // A marker sent after the loss arrives; no will came before it.
        const QString marker = uniqueName(QStringLiteral("will/marker-"));
        observer.publish(marker, "m");
        QTRY_COMPARE_WITH_TIMEOUT(observer.receivedOn(marker).size(), 1, 5000);
        QCOMPARE(observer.received().size(), before + 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(observer.receivedOn(willTopic).size(), 1, 5000);
    QCOMPARE(observer.receivedOn(willTopic).at(0).payload, QByteArray("gone \xD0\x96"));
    QCOMPARE(observer.receivedOn(willTopic).at(0).qos, expectedQos);
    // Retained: a new subscriber gets it from the broker.
    MqttObserver late(tcpPort());
    late.subscribe(willTopic);
    QTRY_COMPARE_WITH_TIMEOUT(late.receivedOn(willTopic).size(), 1, 5000);
    QVERIFY(late.receivedOn(willTopic).at(0).retain);
    observer.publish(willTopic, {}, 0, true);
}

void TestMqttService::arrivedRecords()
{
    const QString topic = uniqueName(QStringLiteral("arrived/"));
    MqttObserver observer(tcpPort());
    observer.publish(topic + "/kept", "retained one", 1, true);

    MqttService service;
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    QVERIFY(awaitTask(service.connect(profileFor(tcpPort(), MqttProtocol::v50), std::nullopt)) == std::nullopt);
    service.subscribe(topic + "/#", 7);
    QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy).size(), 1, 5000);
    const MqttMessageRecordPtr kept = records(recordSpy).at(0);
    QCOMPARE(kept->topic, topic + "/kept");
    QCOMPARE(kept->payload, QByteArray("retained one"));
    QCOMPARE(kept->qos, 1);
    QVERIFY(kept->retain);
    QVERIFY(!kept->outgoing);
    QVERIFY(kept->time.isValid());

    observer.publish(topic + "/live", QByteArray("\x00\xFF", 2), 2);
    observer.publish(topic + "/kept", {}, 0, true); // removes the retained message
    QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy).size(), 3, 5000);
    QCOMPARE(records(recordSpy).at(1)->payload, QByteArray("\x00\xFF", 2));
    QCOMPARE(records(recordSpy).at(1)->qos, 2);
    QVERIFY(!records(recordSpy).at(1)->retain);
    QCOMPARE(records(recordSpy).at(2)->payload, QByteArray());
}

void TestMqttService::publishedRecords_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("qos");
    QTest::addColumn<bool>("retain");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sentQos");

    QTest::newRow("qos 7 is 2") << "x" << 7 << false << QByteArray("x") << 2;
    QTest::newRow("qos -1 is 0") << "x" << -1 << false << QByteArray("x") << 0;
    QTest::newRow("utf-8") << QStringLiteral("A\u0416") << 1 << false << QByteArray("\x41\xD0\x96") << 1;
    QTest::newRow("empty retained") << QString() << 1 << true << QByteArray() << 1;
}

void TestMqttService::publishedRecords()
{
    QFETCH(QString, payload);
    QFETCH(int, qos);
    QFETCH(bool, retain);
    QFETCH(QByteArray, bytes);
    QFETCH(int, sentQos);

    const QString topic = uniqueName(QStringLiteral("published/"));
    MqttObserver observer(tcpPort());
    observer.subscribe(topic);
    MqttService service;
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    QVERIFY(awaitTask(service.connect(profileFor(tcpPort()), std::nullopt)) == std::nullopt);

    QVERIFY(service.publish(topic, payload, qos, retain).has_value());
    // Listeners see the record only after publish returned, through the same hand-over as arrivals.
    QCOMPARE(recordSpy.size(), 0);
    QTRY_COMPARE(recordSpy.size(), 1);
    const MqttMessageRecordPtr record = records(recordSpy).at(0);
    QCOMPARE(record->topic, topic);
    QCOMPARE(record->payload, bytes);
    QCOMPARE(record->qos, sentQos);
    QCOMPARE(record->retain, retain);
    QVERIFY(record->outgoing);

    QTRY_COMPARE_WITH_TIMEOUT(observer.receivedOn(topic).size(), 1, 5000);
    QCOMPARE(observer.receivedOn(topic).at(0).payload, bytes);
    QCOMPARE(observer.receivedOn(topic).at(0).qos, sentQos);
}

void TestMqttService::publishRefusals()
{
    MqttService service;
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    // No client: nothing happens at all.
    QCOMPARE(service.publish(QStringLiteral("a"), QStringLiteral("x"), 0, false), std::nullopt);
    service.subscribe(QStringLiteral("a"), 0);

    QVERIFY(awaitTask(service.connect(profileFor(tcpPort()), std::nullopt)) == std::nullopt);
    for (const QString &topic : {QStringLiteral("a/#"), QStringLiteral("a/+/b"), QString()})
        QVERIFY_THROWS_EXCEPTION(std::exception, service.publish(topic, QStringLiteral("x"), 0, false));
    QCOMPARE(recordSpy.size(), 0);
}

void TestMqttService::lossWithoutReconnect()
{
    TcpProxy proxy{quint16(tcpPort())};
    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    QSignalSpy logSpy(&service, &MqttService::logLine);
    QVERIFY(awaitTask(service.connect(profileFor(proxy.port()), std::nullopt)) == std::nullopt);
    proxy.cut();
    QTRY_COMPARE_WITH_TIMEOUT(service.state(), S::disconnected, 5000);
    QCOMPARE(states(stateSpy), (QList<S>{S::connecting, S::connected, S::disconnected}));
    QCOMPARE(lines(logSpy).last(), QStringLiteral("v3 disconnected"));
    // The lost client is still held: publishing and subscribing raise, and no record is made.
    QVERIFY_THROWS_EXCEPTION(std::exception, service.publish(QStringLiteral("a"), QStringLiteral("x"), 0, false));
    QVERIFY_THROWS_EXCEPTION(std::exception, service.subscribe(QStringLiteral("a"), 0));
    QCOMPARE(recordSpy.size(), 0);
}

void TestMqttService::automaticReconnectSubscribesAgain_data()
{
    QTest::addColumn<MqttProtocol>("protocol");
    QTest::newRow("v3") << MqttProtocol::v311;
    QTest::newRow("v5") << MqttProtocol::v50;
}

void TestMqttService::automaticReconnectSubscribesAgain()
{
    QFETCH(MqttProtocol, protocol);
    const QString topic = uniqueName(QStringLiteral("reconnect/"));
    TcpProxy proxy{quint16(tcpPort())};
    ConnectionProfile profile = profileFor(proxy.port(), protocol);
    profile.autoReconnect = true;

    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    QSignalSpy logSpy(&service, &MqttService::logLine);
    QVERIFY(awaitTask(service.connect(profile, std::nullopt)) == std::nullopt);
    service.subscribe(topic, 1);

    proxy.setAccepting(false);
    proxy.cut();
    QTRY_COMPARE_WITH_TIMEOUT(service.state(), S::reconnecting, 5000);
    // Attempts fail while the way is closed: every new cycle reports reconnecting again.
    QTRY_VERIFY_WITH_TIMEOUT(states(stateSpy).count(S::reconnecting) >= 2, 10000);
    proxy.setAccepting(true);
    QTRY_COMPARE_WITH_TIMEOUT(states(stateSpy).count(S::connected), 3, 10000);
    QCOMPARE(states(stateSpy).mid(states(stateSpy).size() - 3), (QList<S>{S::reconnecting, S::connected, S::connected}));
    const QString v = protocol == MqttProtocol::v50 ? "v5" : "v3";
    QCOMPARE(lines(logSpy).mid(lines(logSpy).size() - 2), (QStringList{v + " connected", v + " auto reconnected"}));

    MqttObserver observer(tcpPort());
    observer.publish(topic, "after reconnect", 1);
    QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy, topic).size(), 1, 5000);
}

void TestMqttService::disposeEndsStreams()
{
    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy closedSpy(&service, &MqttService::closed);
    QVERIFY(awaitTask(service.connect(profileFor(tcpPort()), std::nullopt)) == std::nullopt);
    QVERIFY(awaitTask(service.dispose()) == std::nullopt);
    QCOMPARE(states(stateSpy).last(), S::disconnected);
    QCOMPARE(closedSpy.size(), 1);
}

QTEST_GUILESS_MAIN(TestMqttService)
#include "test_mqtt_service.moc"
