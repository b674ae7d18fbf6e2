// Connection actions and the connection state holder, from the application's state holders to the test broker.
#include "app/app_scope.h"
#include "support/await_task.h"
#include "support/mqtt_observer.h"
#include "support/recorded_batches.h"
#include "support/temp_storage.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

int envPort(const char *name)
{
    const int port = qEnvironmentVariableIntValue(name);
    if (port <= 0)
        qFatal("%s is not set: run the tests through ./test.sh", name);
    return port;
}


} // namespace

class TestConnectionActions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<AppScope> m_scope;
    std::unique_ptr<ConnectionActions> m_actions;
    int m_resets = 0;
    QString m_prefix;

    // A profile of the password listener, saved with the test user's password.
    ConnectionProfile saveProfile(const QList<Subscription> &subscriptions)
    {
        ConnectionProfile profile = ConnectionProfile::blank().copyWith(
            {.host = QStringLiteral("127.0.0.1"),
             .port = envPort("TORVIK_TEST_MQTT_AUTH_PORT"),
             .username = qEnvironmentVariable("TORVIK_TEST_MQTT_USER"),
             .autoReconnect = false,
             .subscriptions = std::make_shared<const QList<Subscription>>(subscriptions)});
        const auto error = awaitTask(
            m_scope->connections()->save(profile, qEnvironmentVariable("TORVIK_TEST_MQTT_PASSWORD")));
        if (error)
            qFatal("cannot save a profile: %s", qPrintable(*error));
        return profile;
    }

private slots:
    void init()
    {
        m_storage = std::make_unique<TempStorage>();
        m_scope = std::make_unique<AppScope>(m_storage->get());
        m_resets = 0;
        // The scope's own actions, but with a message store that counts its resets.
        m_actions = std::make_unique<ConnectionActions>(
            *m_scope->connections(), *m_scope->activeProfileId(), *m_scope->subscriptions(), **m_storage,
            *m_scope->mqttService(), [this] { ++m_resets; }, m_scope->textLookup());
        m_prefix = QUuid::createUuid().toString(QUuid::Id128).left(10) + "/";
    }

    void cleanup()
    {
        m_actions.reset();
        m_scope.reset();
        m_storage.reset();
    }

    void unknownProfileChangesNothing()
    {
        saveProfile({});
        QSignalSpy stateSpy(m_scope->mqttService(), &MqttService::stateChanged);
        QCOMPARE(awaitTask(m_actions->connectTo(QStringLiteral("no-such-id"))),
                 QStringLiteral("Bad state: profile not found"));
        QCOMPARE(m_scope->activeProfileId()->value(), std::nullopt);
        QCOMPARE(m_resets, 0);
        QCOMPARE(stateSpy.size(), 0);
    }

    void connectsWithStoredPasswordAndSubscribesFilters()
    {
        MqttObserver observer(envPort("TORVIK_TEST_MQTT_TCP_PORT"));
        // QoS 3 is subscribed as 2; the repeated filter is not sent again (its QoS 1 would replace the 2).
        const ConnectionProfile profile = saveProfile(
            {{m_prefix + "a", 3}, {m_prefix + "b/#", 0}, {m_prefix + "a", 1}, {m_prefix + "bad/#/x", 1}});
        ConnStateProvider *connState = m_scope->connState();
        QCOMPARE(connState->value(), std::nullopt);
        QVERIFY(!connState->connected());
        QSignalSpy recordSpy(m_scope->mqttService(), &MqttService::messagesReceived);

        QCOMPARE(awaitTask(m_actions->connectTo(profile.id)), std::nullopt);
        QCOMPARE(m_scope->activeProfileId()->value(), profile.id);
        QCOMPARE(m_resets, 1);
        QTRY_COMPARE(connState->value(), MqttConnState::connected);

        observer.publish(m_prefix + "a", "to a", 2);
        observer.publish(m_prefix + "b/c", "to b", 1);
        QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy, m_prefix + "b/c").size(), 1, 5000);
        QCOMPARE(records(recordSpy, m_prefix + "b/c").at(0)->qos, 0);
        // The QoS 2 message is handed on only after its PUBREL, which may come after the other one.
        QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy, m_prefix + "a").size(), 1, 5000);
        QCOMPARE(records(recordSpy, m_prefix + "a").at(0)->qos, 2);

        QCOMPARE(awaitTask(m_actions->disconnect()), std::nullopt);
        QTRY_COMPARE(connState->value(), MqttConnState::disconnected);
    }

    void connectingAnotherProfileClosesTheFirst()
    {
        MqttObserver observer(envPort("TORVIK_TEST_MQTT_TCP_PORT"));
        const ConnectionProfile first = saveProfile({{m_prefix + "first", 1}});
        const ConnectionProfile second = saveProfile({{m_prefix + "second", 1}});
        QSignalSpy recordSpy(m_scope->mqttService(), &MqttService::messagesReceived);
        QCOMPARE(awaitTask(m_actions->connectTo(first.id)), std::nullopt);
        QCOMPARE(awaitTask(m_actions->connectTo(second.id)), std::nullopt);
        QCOMPARE(m_scope->activeProfileId()->value(), second.id);
        QCOMPARE(m_resets, 2);

        // One connection delivers in order: had the first one's filter survived, its message came first.
        observer.publish(m_prefix + "first", "old", 1);
        observer.publish(m_prefix + "second", "new", 1);
        QTRY_COMPARE_WITH_TIMEOUT(records(recordSpy, m_prefix + "second").size(), 1, 5000);
        QCOMPARE(records(recordSpy, m_prefix + "first").size(), 0);
    }

    void failedConnectKeepsTheProfileActive()
    {
        ConnectionProfile profile = saveProfile({{m_prefix + "x", 0}});
        profile = profile.copyWith({.username = QStringLiteral("somebody-else")});
        QCOMPARE(awaitTask(m_scope->connections()->save(profile, QStringLiteral("wrong"))), std::nullopt);
        const std::optional<QString> error = awaitTask(m_actions->connectTo(profile.id));
        QVERIFY(error && error->contains(QLatin1String("not authorized")));
        QCOMPARE(m_scope->activeProfileId()->value(), profile.id);
        QCOMPARE(m_scope->mqttService()->state(), MqttConnState::faulted);
    }
};

QTEST_GUILESS_MAIN(TestConnectionActions)
#include "test_mqtt_connection_actions.moc"
