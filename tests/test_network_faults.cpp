// The session under network faults: a broker restart while messages flow, a
// stalled link, the pace of reconnecting, a DISCONNECT from an MQTT 5.0 broker
// with a reason, and a connect into a black hole, with the GUI thread watched.
#include "app/app_scope.h"
#include "services/mqtt_service.h"
#include "support/await_task.h"
#include "support/fake_broker.h"
#include "support/mqtt_observer.h"
#include "support/private_broker.h"
#include "support/tcp_proxy.h"
#include "support/temp_storage.h"
#include "support/test_broker.h"
#include "support/tick_watch.h"
#include "widgets/topic_tree_model.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace test_broker;
using S = MqttConnState;

namespace {

// Counts the arrived (not own) records of one topic and payload.
int arrivals(const QSignalSpy &spy, const QString &topic, const QByteArray &payload)
{
    int found = 0;
    for (const QList<QVariant> &call : spy)
        for (const MqttMessageRecordPtr &record : call.at(0).value<MqttMessageBatch>())
            found += !record->outgoing && record->topic == topic && record->payload == payload;
    return found;
}

// A listening socket whose accept queue is full: further connects get no answer
// at all, not even the TCP handshake.
class BlackHole
{
public:
    BlackHole()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(m_listener, 0) != 0)
            qFatal("the black hole cannot listen");
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        // One connection that is never accepted fills the queue.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_filler, reinterpret_cast<sockaddr *>(&address), size) != 0)
            qFatal("cannot fill the black hole");
    }
    ~BlackHole()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    [[nodiscard]] int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

} // namespace

class TestNetworkFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void brokerRestartWhileMessagesFlow_data();
    void brokerRestartWhileMessagesFlow();
    void stalledLinkIsFoundByKeepAlive_data();
    void stalledLinkIsFoundByKeepAlive();
    void reconnectKeepsTheProfilesPace_data();
    void reconnectKeepsTheProfilesPace();
    void brokerDisconnectShowsItsReason_data();
    void brokerDisconnectShowsItsReason();
    void connectIntoBlackHoleEnds();
};

void TestNetworkFaults::initTestCase()
{
    qRegisterMetaType<MqttConnState>();
}

void TestNetworkFaults::brokerRestartWhileMessagesFlow_data()
{
    QTest::addColumn<MqttProtocol>("protocol");
    QTest::newRow("v3") << MqttProtocol::v311;
    QTest::newRow("v5") << MqttProtocol::v50;
}

// The broker goes away and comes back on the same port while the client
// publishes to a filter it holds: the session reconnects and subscribes again
// once (one publish is delivered once), and the store and the tree keep what
// arrived before the restart.
void TestNetworkFaults::brokerRestartWhileMessagesFlow()
{
    QFETCH(MqttProtocol, protocol);
    PrivateBroker broker;
    const int port = broker.addListener();
    broker.start();

    TempStorage storage;
    AppScope scope(storage.get());
    MqttService &service = *scope.mqttService();
    TopicTreeModel tree;
    tree.setMessages(scope.messages());
    ConnectionProfile profile = profileFor(port, protocol);
    profile.autoReconnect = true;
    profile = profile.copyWith({.subscriptions = std::make_shared<const QList<Subscription>>(
                                    QList<Subscription>{{QStringLiteral("restart/#"), 1}})});
    QCOMPARE(awaitTask(scope.connections()->save(profile, QString())), std::nullopt);
    QCOMPARE(awaitTask(scope.connectionActions()->connectTo(profile.id)), std::nullopt);
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);

    {
        MqttObserver before(port);
        for (const char *topic : {"restart/before/a", "restart/before/b"})
            before.publish(QString::fromLatin1(topic), "kept", 1);
    }
    int sent = 0;
    QTimer flow;
    flow.setInterval(20);
    connect(&flow, &QTimer::timeout, this, [&] {
        try {
            service.publish(QStringLiteral("restart/flow/%1").arg(sent % 5), QString::number(sent), 0, false);
            ++sent;
        } catch (const std::exception &) {
            // not connected at the moment
        }
    });
    flow.start();
    QTRY_VERIFY(scope.messages()->value()->byTopic->contains(QStringLiteral("restart/before/b"))
                && arrivals(recordSpy, QStringLiteral("restart/flow/0"), "0") == 1 && sent >= 5);
    const int topicsBefore = 7;
    QTRY_COMPARE(tree.rootTopicCount(), topicsBefore);

    QElapsedTimer clock;
    clock.start();
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(service.state(), S::reconnecting, 5000);
    const qint64 lossSeen = clock.elapsed();
    clock.restart();
    broker.start();
    QTRY_COMPARE_WITH_TIMEOUT(states(stateSpy).count(S::connected), 2, 10000);
    qInfo("loss seen after %lld ms; connected again %lld ms after the broker "
          "came back",
          lossSeen, clock.elapsed());
    QCOMPARE(states(stateSpy).mid(states(stateSpy).size() - 2), (QList<S>{S::connected, S::connected}));

    // Subscribed once again: one publish arrives once, and the client's own flow
    // comes back through it.
    const int sentAfter = sent;
    MqttObserver after(port);
    after.publish(QStringLiteral("restart/once"), "one", 1);
    after.publish(QStringLiteral("restart/once"), "marker", 1);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(recordSpy, QStringLiteral("restart/once"), "marker"), 1, 5000);
    QTRY_VERIFY(sent > sentAfter + 5);
    const int last = sent - 1;
    const QString echo = QStringLiteral("restart/flow/%1").arg(last % 5);
    QTRY_COMPARE(arrivals(recordSpy, echo, QByteArray::number(last)), 1);
    flow.stop();
    QTest::qWait(200);
    QCOMPARE(arrivals(recordSpy, QStringLiteral("restart/once"), "one"), 1);
    QCOMPARE(arrivals(recordSpy, echo, QByteArray::number(last)), 1);

    QVERIFY(scope.messages()->value()->byTopic->contains(QStringLiteral("restart/before/a")));
    QTRY_COMPARE(tree.rootTopicCount(), topicsBefore + 1);
}

void TestNetworkFaults::stalledLinkIsFoundByKeepAlive_data()
{
    QTest::addColumn<MqttProtocol>("protocol");
    QTest::newRow("v3") << MqttProtocol::v311;
    QTest::newRow("v5") << MqttProtocol::v50;
}

// The path to the broker stops carrying anything without closing: the
// keep-alive finds it within one and a half periods, and automatic reconnect
// takes over on a new connection, with the filters subscribed again.
void TestNetworkFaults::stalledLinkIsFoundByKeepAlive()
{
    QFETCH(MqttProtocol, protocol);
    constexpr int keepAlive = 2;
    TcpProxy proxy{quint16(tcpPort())};
    ConnectionProfile profile = profileFor(proxy.port(), protocol);
    profile.keepAliveSeconds = keepAlive;
    profile.autoReconnect = true;
    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy recordSpy(&service, &MqttService::messagesReceived);
    QSignalSpy logSpy(&service, &MqttService::logLine);
    const QString prefix = protocol == MqttProtocol::v50 ? "v5" : "v3";
    QCOMPARE(awaitTask(service.connect(profile, std::nullopt)), std::nullopt);
    service.subscribe(QStringLiteral("stall/#"), 0);
    // Stalls at a random point of the keep-alive cycle.
    QTest::qWait(QRandomGenerator::global()->bounded(keepAlive * 1000));

    QElapsedTimer clock;
    clock.start();
    proxy.stall();
    QTRY_COMPARE_WITH_TIMEOUT(service.state(), S::reconnecting, keepAlive * 3000);
    const qint64 found = clock.elapsed();
    qInfo("stall found after %lld ms (keep-alive %d s)", found, keepAlive);
    QVERIFY2(found <= keepAlive * 1500, qPrintable(QString::number(found)));

    QTRY_COMPARE_WITH_TIMEOUT(
        states(stateSpy), (QList<S>{S::connecting, S::connected, S::reconnecting, S::connected, S::connected}), 10000);
    QCOMPARE(proxy.accepted(), 2);
    MqttObserver observer(tcpPort());
    observer.publish(QStringLiteral("stall/after"), "again", 1);
    QTRY_COMPARE_WITH_TIMEOUT(arrivals(recordSpy, QStringLiteral("stall/after"), "again"), 1, 5000);
    QVERIFY(lines(logSpy).contains(prefix + " no answer from the broker within the keep-alive period of 2 s"));
}

void TestNetworkFaults::reconnectKeepsTheProfilesPace_data()
{
    QTest::addColumn<MqttProtocol>("protocol");
    QTest::addColumn<int>("delay");
    QTest::newRow("v3, 2 s") << MqttProtocol::v311 << 2;
    QTest::newRow("v5, 1 s") << MqttProtocol::v50 << 1;
}

// The link is cut and the broker's address then drops every new connection at
// once: the first attempt comes one reconnect delay after the loss was seen,
// each further one a delay after the one before, and once connections pass
// again the session is back.
void TestNetworkFaults::reconnectKeepsTheProfilesPace()
{
    QFETCH(MqttProtocol, protocol);
    QFETCH(int, delay);
    constexpr qint64 slack = 300;
    constexpr int attempts = 4;
    TcpProxy proxy{quint16(tcpPort())};
    ConnectionProfile profile = profileFor(proxy.port(), protocol);
    profile.autoReconnect = true;
    profile.reconnectDelaySeconds = delay;
    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QElapsedTimer lossSeen;
    connect(&service, &MqttService::stateChanged, this, [&](MqttConnState state) {
        if (state == S::reconnecting && !lossSeen.isValid())
            lossSeen.start();
    });
    QCOMPARE(awaitTask(service.connect(profile, std::nullopt)), std::nullopt);
    QCOMPARE(proxy.accepted(), 1);

    proxy.setDropping(true);
    proxy.cut();
    QTRY_VERIFY_WITH_TIMEOUT(proxy.accepted() > attempts, (attempts + 2) * delay * 1000);
    QList<qint64> after; // ms from the loss to each attempt
    for (const qint64 at : proxy.acceptTimes().mid(1, attempts))
        after << at - lossSeen.msecsSinceReference();
    qInfo() << "attempts after the loss (ms):" << after;
    QVERIFY2(qAbs(after[0] - delay * 1000) <= slack, qPrintable(QString::number(after[0])));
    for (int i = 1; i < attempts; ++i)
        QVERIFY2(qAbs(after[i] - after[i - 1] - delay * 1000) <= slack, qPrintable(QString::number(after[i] - after[i - 1])));

    proxy.setDropping(false);
    QTRY_COMPARE_WITH_TIMEOUT(service.state(), S::connected, delay * 1000 + 5000);
    const QList<S> seen = states(stateSpy);
    QCOMPARE(seen.mid(seen.size() - 2), (QList<S>{S::connected, S::connected}));
}

void TestNetworkFaults::brokerDisconnectShowsItsReason_data()
{
    QTest::addColumn<bool>("autoReconnect");
    QTest::addColumn<int>("reasonCode");
    QTest::addColumn<QByteArray>("reasonString");
    QTest::addColumn<QString>("shown");
    QTest::newRow("shutting down") << false << 0x8B << QByteArray("maintenance")
                                   << "v5 the broker ended the connection: "
                                      "server shutting down (maintenance)";
    QTest::newRow("taken over, reconnect on")
        << true << 0x8E << QByteArray() << "v5 the broker ended the connection: session taken over";
    QTest::newRow("unknown code") << false << 0xA7 << QByteArray()
                                  << "v5 the broker ended the connection: reason code 167";
}

// An MQTT 5.0 broker sends DISCONNECT with a reason code: the log says why, and
// the state follows the profile's automatic reconnect.
void TestNetworkFaults::brokerDisconnectShowsItsReason()
{
    QFETCH(bool, autoReconnect);
    QFETCH(int, reasonCode);
    QFETCH(QByteArray, reasonString);
    QFETCH(QString, shown);
    FakeBroker broker;
    ConnectionProfile profile = profileFor(broker.port(), MqttProtocol::v50);
    profile.autoReconnect = autoReconnect;
    MqttService service;
    QSignalSpy stateSpy(&service, &MqttService::stateChanged);
    QSignalSpy logSpy(&service, &MqttService::logLine);
    QCOMPARE(awaitTask(service.connect(profile, std::nullopt)), std::nullopt);
    broker.sendDisconnect(reasonCode, reasonString);
    QTRY_VERIFY_WITH_TIMEOUT(lines(logSpy).contains(shown), 5000);
    if (autoReconnect) {
        QTRY_COMPARE_WITH_TIMEOUT(states(stateSpy).count(S::connected), 3, 10000);
        QCOMPARE(states(stateSpy),
                 (QList<S>{S::connecting, S::connected, S::reconnecting, S::connected, S::connected}));
    } else {
        QTRY_COMPARE(service.state(), S::disconnected);
        QTest::qWait(500);
        QCOMPARE(states(stateSpy), (QList<S>{S::connecting, S::connected, S::disconnected}));
    }
    qInfo() << lines(logSpy);
}

// Connects that get no answer: the TCP handshake itself (a full accept queue),
// and a server that takes the connection and says nothing. Both end in faulted
// within the client's attempts (three of 5 s each) while the GUI thread goes on
// ticking.
void TestNetworkFaults::connectIntoBlackHoleEnds()
{
    BlackHole hole;
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    struct Case {
        explicit Case(int listening)
            : port(listening)
        { }
        int port;
        MqttService service;
        Ending ending;
        qint64 took = 0;
    };
    Case handshake(hole.port()), silent(mute.serverPort());
    TickWatch watch;
    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<>> running;
    for (Case *c : {&handshake, &silent}) {
        ConnectionProfile profile = profileFor(c->port);
        profile.autoReconnect = true;
        running.push_back(follow(c->service.connect(profile, std::nullopt), c->ending));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (Case *c : {&handshake, &silent})
                if (c->ending.done && c->took == 0)
                    c->took = clock.elapsed();
            return handshake.ending.done && silent.ending.done;
        }(),
        30000);
    qInfo("ended after %lld ms (handshake) and %lld ms (silent server); GUI "
          "thread late by %lld ms at worst",
          handshake.took, silent.took, watch.worstLateness());
    for (Case *c : {&handshake, &silent}) {
        QVERIFY(c->ending.error);
        QVERIFY2(c->ending.error->contains(QLatin1String("timeout")), qPrintable(*c->ending.error));
        QVERIFY2(c->took <= 16500, qPrintable(QString::number(c->took)));
        QCOMPARE(c->service.state(), S::faulted);
    }
    QVERIFY2(watch.worstLateness() < 100, qPrintable(QString::number(watch.worstLateness())));
}

QTEST_GUILESS_MAIN(TestNetworkFaults)
#include "test_network_faults.moc"
