// The MQTT session at its edges: failed, superseded and closing connections, and a flood through the
// bounded hand-over to a stalled GUI thread.
#include "app/app_scope.h"
#include "services/mqtt_service.h"
#include "services/mqtt_session.h"
#include "support/await_task.h"
#include "support/fake_broker.h"
#include "support/mqtt_observer.h"
#include "support/recorded_batches.h"
#include "support/tcp_proxy.h"
#include "support/temp_storage.h"
#include "support/test_broker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <functional>
#include <limits>

using namespace test_broker;
using S = MqttConnState;

namespace {

// Takes TCP connections and never answers; counts them and tells which are still open.
class SilentServer : public QObject
{
public:
    SilentServer()
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen");
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_taken << socket;
        });
    }
    [[nodiscard]] int port() const { return m_server.serverPort(); }
    [[nodiscard]] int accepted() const { return int(m_taken.size()); }
    // What the first connection has sent so far.
    [[nodiscard]] QByteArray firstReceived() const { return m_taken.isEmpty() ? QByteArray() : m_taken.first()->peek(512); }
    [[nodiscard]] int open() const
    {
        return int(std::count_if(m_taken.cbegin(), m_taken.cend(),
                                 [](QTcpSocket *s) { return s->state() == QAbstractSocket::ConnectedState; }));
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_taken;
};

// The Keep Alive of a CONNECT packet (after the fixed header: the protocol name, its level and the flags), or -1
// while not all of it has arrived.
int connectKeepAlive(const QByteArray &packet)
{
    qsizetype at = 1;
    while (at < packet.size() && (uchar(packet[at]) & 0x80))
        ++at;
    at += 1 + 2 + 4 + 1 + 1; // the rest of the length, "MQTT" with its length, level, flags
    if (packet.size() < at + 2)
        return -1;
    return uchar(packet[at]) << 8 | uchar(packet[at + 1]);
}

// The child process of the will test: connects with a will through the application's state container,
// says "connected", and quits normally when it reads a line.
int willChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    AppScope scope(nullptr);
    ConnectionProfile profile = profileFor(arguments.at(2).toInt());
    profile.willTopic = arguments.at(3);
    profile.willPayload = QStringLiteral("gone");
    profile.willQos = 1;
    if (awaitTask(scope.mqttService()->connect(profile, std::nullopt)))
        return 2;
    std::printf("connected\n");
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

class TestMqttSessionEdges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failedConnectIsNeverRetried();
    void supersededConnectLeavesNoTrace();
    void quitNeverPublishesTheWill_data();
    void quitNeverPublishesTheWill();
    void floodThroughStalledHandOver();
    void refusedResubscribeIsReported();
    void keepAliveIsClampedNeverWrapped_data();
    void keepAliveIsClampedNeverWrapped();
    void shownAddressesCarryNoCredentials_data();
    void shownAddressesCarryNoCredentials();
};

void TestMqttSessionEdges::initTestCase()
{
    qRegisterMetaType<MqttConnState>();
}

// With automatic reconnect on, a failed first connect leaves nothing retrying: the cases run side by side
// and each endpoint counts the TCP connections it sees. A retry comes within the reconnect delay (1 s, with
// jitter) plus the client library's 3 s timer period, so 5 s of silence settle it.
void TestMqttSessionEdges::failedConnectIsNeverRetried()
{
    struct Case {
        QString name;
        ConnectionProfile profile;
        std::optional<QString> password;
        std::unique_ptr<TcpProxy> proxy;
        std::unique_ptr<SilentServer> silent;
        MqttService service;
        QSignalSpy stateSpy{&service, &MqttService::stateChanged};
        Ending ending;
        int connectionsAtFailure = 0;
        QElapsedTimer sinceFailure;

        [[nodiscard]] int connections() const { return proxy ? proxy->accepted() : silent->accepted(); }
    };
    std::vector<std::unique_ptr<Case>> cases;
    const auto add = [&](const QString &name, MqttProtocol protocol, std::unique_ptr<TcpProxy> proxy,
                         std::unique_ptr<SilentServer> silent = {}) {
        auto c = std::make_unique<Case>();
        c->name = name;
        c->proxy = std::move(proxy);
        c->silent = std::move(silent);
        c->profile = profileFor(c->proxy ? c->proxy->port() : c->silent->port(), protocol);
        c->profile.autoReconnect = true;
        cases.push_back(std::move(c));
        return cases.back().get();
    };
    // The closed port opens right after the failure, as it did when the retries were seen.
    Case *closed = add(QStringLiteral("closed port"), MqttProtocol::v311, std::make_unique<TcpProxy>(quint16(tcpPort())));
    closed->proxy->setAccepting(false);
    for (MqttProtocol protocol : {MqttProtocol::v311, MqttProtocol::v50}) {
        Case *wrong = add(QStringLiteral("wrong password"), protocol,
                          std::make_unique<TcpProxy>(quint16(envPort("TORVIK_TEST_MQTT_AUTH_PORT"))));
        wrong->profile.username = qEnvironmentVariable("TORVIK_TEST_MQTT_USER");
        wrong->password = QStringLiteral("wrong");
    }
    add(QStringLiteral("unanswered connect"), MqttProtocol::v311, {}, std::make_unique<SilentServer>());

    std::vector<QCoro::Task<>> running;
    for (const auto &c : cases)
        running.push_back(follow(c->service.connect(c->profile, c->password), c->ending));
    const auto noteFailures = [&] {
        bool all = true;
        for (const auto &c : cases) {
            if (c->ending.done && !c->sinceFailure.isValid()) {
                c->connectionsAtFailure = c->connections();
                c->sinceFailure.start();
                if (c.get() == closed)
                    closed->proxy->setAccepting(true);
            }
            all = all && c->ending.done;
        }
        return all;
    };
    QTRY_VERIFY_WITH_TIMEOUT(noteFailures(), 40000);
    for (const auto &c : cases)
        QTRY_VERIFY_WITH_TIMEOUT(c->sinceFailure.elapsed() > 5000, 6000);
    for (const auto &c : cases) {
        QVERIFY2(c->ending.error, qPrintable(c->name));
        QVERIFY2(c->connections() == c->connectionsAtFailure, qPrintable(c->name));
        QCOMPARE(states(c->stateSpy), (QList<S>{S::connecting, S::faulted}));
        QCOMPARE(c->service.state(), S::faulted);
    }
}

// A disconnect during a connect, and a connect to B during a connect to A (a broker that never answers,
// automatic reconnect on): A ends at once with "cancelled", makes no further attempt, emits no state and
// subscribes nothing; B ends connected with its own subscriptions. Both cases run side by side; A's next
// attempt would have come when its first one timed out, after 5 s.
void TestMqttSessionEdges::supersededConnectLeavesNoTrace()
{
    struct Case {
        TempStorage storage;
        AppScope scope{storage.get()};
        SilentServer silent;
        ConnectionProfile a, b;
        QSignalSpy stateSpy{scope.mqttService(), &MqttService::stateChanged};
        QSignalSpy recordSpy{scope.mqttService(), &MqttService::messagesReceived};
        Ending endingA, endingB;
    };
    const QString prefix = uniqueName(QStringLiteral("superseded/")) + "/";
    const auto save = [](Case &c, ConnectionProfile profile, const QString &topic) {
        profile = profile.copyWith({.subscriptions = std::make_shared<const QList<Subscription>>(
                                        QList<Subscription>{{topic, 1}})});
        if (const auto error = awaitTask(c.scope.connections()->save(profile, QString())))
            qFatal("cannot save a profile: %s", qPrintable(*error));
        return profile;
    };
    Case byDisconnect, byConnect;
    for (Case *c : {&byDisconnect, &byConnect}) {
        ConnectionProfile a = profileFor(c->silent.port());
        a.autoReconnect = true;
        c->a = save(*c, a, prefix + "a");
        c->b = save(*c, profileFor(tcpPort()), prefix + "b");
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<>> running;
    for (Case *c : {&byDisconnect, &byConnect})
        running.push_back(follow(c->scope.connectionActions()->connectTo(c->a.id), c->endingA));
    QTRY_VERIFY(byDisconnect.silent.accepted() == 1 && byConnect.silent.accepted() == 1);
    running.push_back(follow(byDisconnect.scope.connectionActions()->disconnect(), byDisconnect.endingB));
    running.push_back(follow(byConnect.scope.connectionActions()->connectTo(byConnect.b.id), byConnect.endingB));
    for (Case *c : {&byDisconnect, &byConnect}) {
        QTRY_VERIFY(c->endingA.done && c->endingB.done);
        QCOMPARE(c->endingA.error, QStringLiteral("cancelled"));
        QCOMPARE(c->endingB.error, std::nullopt);
        // A's connection is dropped at once.
        QTRY_COMPARE(c->silent.open(), 0);
    }
    QVERIFY2(clock.elapsed() < 4000, "the cancelled connect was waited for");

    MqttObserver observer(tcpPort());
    observer.publish(prefix + "a", "to a", 1);
    observer.publish(prefix + "b", "to b", 1);
    QTRY_COMPARE_WITH_TIMEOUT(records(byConnect.recordSpy, prefix + "b").size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > 9000, 10000);

    for (Case *c : {&byDisconnect, &byConnect}) {
        QCOMPARE(c->silent.accepted(), 1);
        QCOMPARE(records(c->recordSpy, prefix + "a").size(), 0);
    }
    QCOMPARE(states(byDisconnect.stateSpy), (QList<S>{S::connecting, S::disconnected}));
    QCOMPARE(states(byConnect.stateSpy), (QList<S>{S::connecting, S::disconnected, S::connecting, S::connected}));
    QCOMPARE(byConnect.scope.activeProfileId()->value(), byConnect.b.id);
}

void TestMqttSessionEdges::quitNeverPublishesTheWill_data()
{
    QTest::addColumn<bool>("crash");
    QTest::newRow("normal quit") << false;
    QTest::newRow("killed") << true;
}

// The program's own teardown (the application's state container) says goodbye with a DISCONNECT, so the
// broker drops the will; a killed process still leaves it.
void TestMqttSessionEdges::quitNeverPublishesTheWill()
{
    QFETCH(bool, crash);
    const QString topic = uniqueName(QStringLiteral("will/quit-"));
    MqttObserver observer(tcpPort());
    observer.subscribe(topic);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--will-child"), QString::number(tcpPort()), topic});
    QVERIFY(child.waitForReadyRead(10000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("connected"));
    if (crash) {
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        QTRY_COMPARE_WITH_TIMEOUT(observer.receivedOn(topic).size(), 1, 3000);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    child.write("quit\n");
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(3000);
    QCOMPARE(observer.receivedOn(topic).size(), 0);
}

// 100 000 messages from a broker that writes as fast as the socket takes them, into an inbox bounded far
// below that, while the GUI thread stalls for 2 s on the first batch: the inbox fills to its bound and no
// further (the broker is held back by TCP), nothing is lost, and the order holds. A message published at
// the end of the stall takes its place behind what arrived before it.
void TestMqttSessionEdges::floodThroughStalledHandOver()
{
    constexpr int count = 100000;
    const MqttInboxLimits limits{2000, 96 * 1024};
    QByteArray burst;
    for (int i = 0; i < count; ++i)
        burst += FakeBroker::publishPacket("flood/" + QByteArray::number(i % 100), QByteArray::number(i));
    FakeBroker broker(burst);

    MqttService service(nullptr, limits);
    QList<MqttMessageRecordPtr> arrived;
    qsizetype firstBatch = -1;
    MqttInboxLimits peakInStall;
    connect(&service, &MqttService::messagesReceived, this, [&](const MqttMessageBatch &batch) {
        arrived += batch;
        if (firstBatch >= 0)
            return;
        firstBatch = arrived.size();
        QThread::msleep(2000);
        peakInStall = service.inboxPeak();
        QVERIFY(service.publish(QStringLiteral("own"), QStringLiteral("mine"), 0, false));
    });
    QCOMPARE(awaitTask(service.connect(profileFor(broker.port()), std::nullopt)), std::nullopt);
    service.subscribe(QStringLiteral("#"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(arrived.size() == count + 1, 60000);

    const auto describe = [](const MqttInboxLimits &peak) {
        return QStringLiteral("%1 records, %2 bytes").arg(peak.records).arg(peak.bytes);
    };
    QVERIFY2(peakInStall.records <= limits.records && peakInStall.bytes <= limits.bytes,
             qPrintable(describe(peakInStall)));
    // The stall filled the inbox up to a bound: the receiving thread did wait.
    QVERIFY2(peakInStall.records == limits.records || peakInStall.bytes > limits.bytes - 64,
             qPrintable(describe(peakInStall)));
    // While the GUI thread calls into the client library (the publish), a full inbox lets the receiving
    // thread go on, so that the call gets the library's lock: a few more may come in meanwhile.
    const MqttInboxLimits peak = service.inboxPeak();
    QVERIFY2(peak.records <= limits.records * 11 / 10 && peak.bytes <= limits.bytes * 11 / 10,
             qPrintable(describe(peak)));

    qsizetype own = -1;
    int next = 0;
    for (qsizetype i = 0; i < arrived.size(); ++i) {
        if (arrived[i]->outgoing) {
            own = i;
            continue;
        }
        QCOMPARE(arrived[i]->payload, QByteArray::number(next));
        QCOMPARE(arrived[i]->topic, QStringLiteral("flood/%1").arg(next % 100));
        ++next;
    }
    QCOMPARE(next, count);
    QVERIFY2(own > firstBatch, qPrintable(QStringLiteral("own at %1, first batch %2").arg(own).arg(firstBatch)));
    QVERIFY(awaitTask(service.disconnect()) == std::nullopt);
}

// After an automatic reconnect the broker refuses the filters subscribed again: the log says so as an
// error, and the state is what happened (the link is up again).
void TestMqttSessionEdges::refusedResubscribeIsReported()
{
    FakeBroker broker({}, true);
    ConnectionProfile profile = profileFor(broker.port());
    profile.autoReconnect = true;
    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy logSpy(&service, &MqttService::logLine);
    QCOMPARE(awaitTask(service.connect(profile, std::nullopt)), std::nullopt);
    service.subscribe(QStringLiteral("a/b"), 1);
    service.subscribe(QStringLiteral("c/#"), 0);
    broker.dropConnection();
    QTRY_COMPARE_WITH_TIMEOUT(states(stateSpy).count(S::connected), 3, 10000);
    QCOMPARE(states(stateSpy), (QList<S>{S::connecting, S::connected, S::reconnecting, S::connected, S::connected}));
    QStringList lines;
    for (const QList<QVariant> &call : logSpy)
        lines << call.at(0).toString();
    QVERIFY2(lines.contains(QStringLiteral("v3 subscribe again failed: the broker refused a/b")), qPrintable(lines.join('|')));
    QVERIFY(awaitTask(service.disconnect()) == std::nullopt);
}

// The CONNECT carries the keep-alive in 16 bits: a stored value beyond them goes as the largest one, not
// as what is left of it.
void TestMqttSessionEdges::keepAliveIsClampedNeverWrapped_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("sent");
    QTest::newRow("off") << 0 << 0;
    QTest::newRow("largest") << 65535 << 65535;
    QTest::newRow("70000") << 70000 << 65535;
    QTest::newRow("131072 (would wrap to off)") << 131072 << 65535;
    QTest::newRow("largest int") << std::numeric_limits<int>::max() << 65535;
    QTest::newRow("negative") << -1 << 0;
}

void TestMqttSessionEdges::keepAliveIsClampedNeverWrapped()
{
    QFETCH(int, stored);
    QFETCH(int, sent);
    for (MqttProtocol protocol : {MqttProtocol::v311, MqttProtocol::v50}) {
        SilentServer silent;
        ConnectionProfile profile = profileFor(silent.port(), protocol);
        profile.keepAliveSeconds = stored;
        MqttService service;
        Ending ending;
        auto connecting = follow(service.connect(profile, std::nullopt), ending);
        QTRY_VERIFY(connectKeepAlive(silent.firstReceived()) >= 0);
        QCOMPARE(connectKeepAlive(silent.firstReceived()), sent);
        QVERIFY(awaitTask(service.disconnect()) == std::nullopt);
        QTRY_VERIFY(ending.done);
    }
}

void TestMqttSessionEdges::shownAddressesCarryNoCredentials_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ws url") << "ws://user:secret@host:9001/mqtt" << "ws://host:9001/mqtt";
    QTest::newRow("user only") << "wss://user@host/mqtt" << "wss://host/mqtt";
    QTest::newRow("bare host") << "user:secret@host" << "host";
    QTest::newRow("@ in the path") << "ws://host/a@b" << "ws://host/a@b";
    QTest::newRow("@ in the password") << "ws://u:p@ss@host" << "ws://host";
    QTest::newRow("plain") << "broker.example" << "broker.example";
}

void TestMqttSessionEdges::shownAddressesCarryNoCredentials()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(MqttSession::shownAddress(address), shown);
}

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--will-child")
        return willChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestMqttSessionEdges test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mqtt_session_edges.moc"
