// The profile record: reading a stored document, writing it back, and building new and changed profiles.
#include "models/connection_profile.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// Every default, members in record order: what a document holding only "id" must read as.
const char *const kDefaultsDocument =
    R"({"id":"p1","name":"Broker","host":"localhost","port":1883,"clientId":"dudovirizorizeva","username":"",)"
    R"("useTls":false,"useWebsocket":false,"wsPath":"/mqtt","keepAliveSeconds":60,"cleanSession":true,)"
    R"("protocol":"v311","autoReconnect":true,"reconnectDelaySeconds":5,"willTopic":"","willPayload":"",)"
    R"("willQos":0,"willRetain":false,"subscriptions":[]})";

// A profile in which every field differs from its default.
ConnectionProfile everyFieldSet()
{
    ConnectionProfile p;
    p.id = QStringLiteral("b7c1");
    p.name = QStringLiteral("Завод №2");
    p.host = QStringLiteral("ws://broker.local:9001/mqtt");
    p.port = 8883;
    p.clientId = QStringLiteral("client-x");
    p.username = QStringLiteral("user");
    p.useTls = true;
    p.useWebsocket = true;
    p.wsPath = QStringLiteral("/ws");
    p.keepAliveSeconds = 15;
    p.cleanSession = false;
    p.protocol = MqttProtocol::v50;
    p.autoReconnect = false;
    p.reconnectDelaySeconds = 9;
    p.willTopic = QStringLiteral("status/gone");
    p.willPayload = QStringLiteral("{\"bye\":1}");
    p.willQos = 2;
    p.willRetain = true;
    p.subscriptions = std::make_shared<const QList<Subscription>>(
        QList<Subscription>{{QStringLiteral("a/#"), 1}, {QStringLiteral("b/+/c"), 2}});
    return p;
}

QString dumped(const Json &json)
{
    return QString::fromStdString(json.dump());
}

} // namespace

class ProfileModelTest : public QObject
{
    Q_OBJECT

private slots:
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("failingMember"); // empty: reading succeeds
        QTest::addColumn<int>("port");
        QTest::addColumn<MqttProtocol>("protocol");
        QTest::addColumn<int>("subscriptionCount");

        const auto v311 = MqttProtocol::v311;
        QTest::newRow("only id") << QByteArray(R"({"id":"p1"})") << QString() << 1883 << v311 << 0;
        QTest::newRow("protocol v50") << QByteArray(R"({"id":"p1","protocol":"v50"})") << QString() << 1883
                                      << MqttProtocol::v50 << 0;
        QTest::newRow("protocol v5") << QByteArray(R"({"id":"p1","protocol":"v5"})") << QString() << 1883 << v311 << 0;
        QTest::newRow("protocol V50") << QByteArray(R"({"id":"p1","protocol":"V50"})") << QString() << 1883 << v311
                                      << 0;
        QTest::newRow("protocol null") << QByteArray(R"({"id":"p1","protocol":null})") << QString() << 1883 << v311
                                       << 0;
        QTest::newRow("protocol number") << QByteArray(R"({"id":"p1","protocol":5})") << QStringLiteral("protocol")
                                         << 0 << v311 << 0;
        QTest::newRow("port text of digits") << QByteArray(R"({"id":"p1","port":"1883"})") << QStringLiteral("port")
                                             << 0 << v311 << 0;
        QTest::newRow("port null") << QByteArray(R"({"id":"p1","port":null})") << QString() << 1883 << v311 << 0;
        QTest::newRow("port fraction") << QByteArray(R"({"id":"p1","port":1.5})") << QStringLiteral("port") << 0
                                       << v311 << 0;
        QTest::newRow("port whole real") << QByteArray(R"({"id":"p1","port":1883.0})") << QStringLiteral("port") << 0
                                         << v311 << 0;
        QTest::newRow("port beyond 64 bits") << QByteArray(R"({"id":"p1","port":18446744073709551615})")
                                             << QStringLiteral("port") << 0 << v311 << 0;
        QTest::newRow("port 8883") << QByteArray(R"({"id":"p1","port":8883})") << QString() << 8883 << v311 << 0;
        QTest::newRow("no id") << QByteArray(R"({"name":"x"})") << QStringLiteral("id") << 0 << v311 << 0;
        QTest::newRow("id null") << QByteArray(R"({"id":null})") << QStringLiteral("id") << 0 << v311 << 0;
        QTest::newRow("id number") << QByteArray(R"({"id":7})") << QStringLiteral("id") << 0 << v311 << 0;
        QTest::newRow("boolean as text") << QByteArray(R"({"id":"p1","useTls":"true"})") << QStringLiteral("useTls")
                                         << 0 << v311 << 0;
        QTest::newRow("text as number") << QByteArray(R"({"id":"p1","host":1})") << QStringLiteral("host") << 0
                                        << v311 << 0;
        QTest::newRow("subscriptions") << QByteArray(R"({"id":"p1","subscriptions":[{"topic":"a"},{"topic":"b","qos":2}]})")
                                       << QString() << 1883 << v311 << 2;
        QTest::newRow("subscriptions null") << QByteArray(R"({"id":"p1","subscriptions":null})") << QString() << 1883
                                            << v311 << 0;
        QTest::newRow("subscription without topic")
            << QByteArray(R"({"id":"p1","subscriptions":[{"topic":"a"},{"qos":1}]})") << QStringLiteral("topic") << 0
            << v311 << 0;
        QTest::newRow("subscription qos fraction")
            << QByteArray(R"({"id":"p1","subscriptions":[{"topic":"a","qos":0.5}]})") << QStringLiteral("qos") << 0
            << v311 << 0;
        QTest::newRow("subscription not an object") << QByteArray(R"({"id":"p1","subscriptions":["a"]})")
                                                    << QStringLiteral("subscriptions") << 0 << v311 << 0;
        QTest::newRow("subscriptions not a list") << QByteArray(R"({"id":"p1","subscriptions":{"topic":"a"}})")
                                                  << QStringLiteral("subscriptions") << 0 << v311 << 0;
    }

    void fromJson()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, failingMember);
        QFETCH(int, port);
        QFETCH(MqttProtocol, protocol);
        QFETCH(int, subscriptionCount);

        const Json map = Json::parse(document.toStdString());
        if (!failingMember.isEmpty()) {
            try {
                (void)ConnectionProfile::fromJson(map);
                QFAIL("reading succeeded");
            } catch (const ProfileFormatError &error) {
                // The message names the member.
                QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1Char('"') + failingMember + QLatin1Char('"')),
                         error.what());
            }
            return;
        }
        const ConnectionProfile p = ConnectionProfile::fromJson(map);
        QCOMPARE(p.port, port);
        QCOMPARE(p.protocol, protocol);
        QCOMPARE(p.subscriptions->size(), subscriptionCount);
    }

    // A document holding only "id" reads as every default, and toJson writes the members in record order.
    void defaultsAndMemberOrder()
    {
        const ConnectionProfile p = ConnectionProfile::fromJson(Json::parse(R"({"id":"p1"})"));
        QCOMPARE(QString::fromStdString(p.toJson().dump()), QString::fromLatin1(kDefaultsDocument));

        const Json written = everyFieldSet().toJson();
        QStringList members;
        for (const auto &[key, value] : written.items())
            members << QString::fromStdString(key);
        QCOMPARE(members, QStringList({"id", "name", "host", "port", "clientId", "username", "useTls", "useWebsocket",
                                       "wsPath", "keepAliveSeconds", "cleanSession", "protocol", "autoReconnect",
                                       "reconnectDelaySeconds", "willTopic", "willPayload", "willQos", "willRetain",
                                       "subscriptions"}));
        QCOMPARE(QString::fromStdString(written["protocol"].get<std::string>()), QStringLiteral("v50"));
        QCOMPARE(QString::fromStdString(written["subscriptions"][1].dump()), QStringLiteral(R"({"topic":"b/+/c","qos":2})"));
    }

    // Through the stored text and back, every field survives.
    void roundTrip()
    {
        const ConnectionProfile original = everyFieldSet();
        const std::string text = original.toJson().dump();
        const ConnectionProfile read = ConnectionProfile::fromJson(Json::parse(text));
        QCOMPARE(dumped(read.toJson()), dumped(original.toJson()));
        QCOMPARE(read.name, QStringLiteral("Завод №2"));
        QCOMPARE(read.subscriptions->at(0).topic, QStringLiteral("a/#"));
        QCOMPARE(read.subscriptions->at(1).qos, 2);
    }

    void blankProfilesAreDistinct()
    {
        const ConnectionProfile a = ConnectionProfile::blank();
        const ConnectionProfile b = ConnectionProfile::blank();
        const QRegularExpression uuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(uuidV4.match(a.id).hasMatch(), qPrintable(a.id));
        QVERIFY(a.id != b.id);
        QVERIFY(a.clientId != b.clientId);
        QCOMPARE(a.clientId, QStringLiteral("dudovirizorizeva-") + a.id.left(8));

        // Apart from the identity, a blank profile holds the defaults.
        Json written = a.toJson();
        written["id"] = "p1";
        written["clientId"] = "dudovirizorizeva";
        QCOMPARE(QString::fromStdString(written.dump()), QString::fromLatin1(kDefaultsDocument));
    }

    void copyWithChangesExactlyTheFieldsGiven()
    {
        const ConnectionProfile original = everyFieldSet();

        const ConnectionProfile same = original.copyWith({});
        QCOMPARE(dumped(same.toJson()), dumped(original.toJson()));
        QCOMPARE(same.subscriptions.get(), original.subscriptions.get()); // shared, not copied

        const ConnectionProfile moved = original.copyWith({.port = 1884});
        Json expected = original.toJson();
        expected["port"] = 1884;
        QCOMPARE(dumped(moved.toJson()), dumped(expected));

        // Every field given at once: all change, the id never does.
        const auto subs = std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("x"), 0}});
        const ConnectionProfile all = original.copyWith({QStringLiteral("n"), QStringLiteral("h"), 1, QStringLiteral("c"),
                                                         QStringLiteral("u"), false, false, QStringLiteral("/p"), 2, true,
                                                         MqttProtocol::v311, true, 3, QStringLiteral("wt"),
                                                         QStringLiteral("wp"), 1, false, subs});
        const Json changed = all.toJson();
        QCOMPARE(all.id, original.id);
        for (const auto &[key, value] : changed.items()) {
            if (key != "id")
                QVERIFY2(value != original.toJson()[key], key.c_str());
        }
        QCOMPARE(all.subscriptions.get(), subs.get());
    }
};

QTEST_GUILESS_MAIN(ProfileModelTest)
#include "test_profile_model.moc"
