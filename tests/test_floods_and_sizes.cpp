// Floods, huge payloads and hostile names through the whole program: the real session, the store, the models and the
// window, fed by a broker that writes as fast as the socket takes it or by the test broker.
#include "support/fake_broker.h"
#include "support/process_memory.h"
#include "support/test_broker.h"
#include "support/tick_watch.h"
#include "support/workspace_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

double residentMiB()
{
    return double(process_memory::residentKiB()) / 1024.0;
}

double peakMiB()
{
    return double(process_memory::peakKiB()) / 1024.0;
}

// Timing and resident memory hold on a plain build; a sanitizer build runs several times slower and keeps freed
// memory in quarantine.
bool measuresHold()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

ConnectionProfile profileFor(int port, const QString &name, const QString &filter)
{
    ConnectionProfile profile = test_broker::profileFor(port);
    profile.name = name;
    profile.subscriptions = std::make_shared<const QList<Subscription>>(QList<Subscription>{{filter, 0}});
    return profile;
}

// Clicks the card of the profile called `name` and waits until its subscriptions are in place.
bool connectAndSubscribe(WorkspaceFixture &ui, const QString &name)
{
    ui.connectFromHome(name);
    if (!QTest::qWaitFor([&] { return ui.scope().mqttService()->state() == MqttConnState::connected; }))
        return false;
    QTest::qWait(300); // the subscription is in place once the SUBACK is back
    return true;
}

// Counts what the session hands over, message by message.
struct Arrivals {
    explicit Arrivals(MqttService *service)
    {
        QObject::connect(service, &MqttService::messagesReceived, service, [this](const MqttMessageBatch &batch) {
            for (const MqttMessageRecordPtr &record : batch) {
                ++count;
                sizes.append(record->payload.size());
                if (record->payload.size() >= (qsizetype(100) << 20))
                    huge = record;
            }
        });
    }
    int count = 0;
    QList<qsizetype> sizes;
    std::weak_ptr<const MqttMessageRecord> huge;
};

// How long the window takes to answer a click on `item`: from the press to the end of the frame that follows it; -1
// when no frame came within a minute.
qint64 answerMs(WorkspaceFixture &ui, QQuickItem *item)
{
    bool swapped = false;
    // The frames are told to a receiver of this call's own: a frame queued but not yet told when the call returns
    // goes with it, instead of writing to `swapped` after it is gone.
    QObject receiver;
    QObject::connect(ui.window(), &QQuickWindow::frameSwapped, &receiver, [&] { swapped = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    ui.click(item);
    ui.window()->update();
    const bool answered = QTest::qWaitFor([&] { return swapped; }, 60000);
    return answered ? clock.elapsed() : -1;
}

} // namespace

class FloodsAndSizesTest : public QObject
{
    Q_OBJECT

private slots:
    // A flood over few topics and one over very many: everything arrives, the store keeps to its caps, the window
    // keeps answering.
    void floodsKeepTheWindowResponsiveAndTheStoreBounded_data()
    {
        QTest::addColumn<int>("topics");
        QTest::addColumn<int>("messages");
        QTest::newRow("10 topics") << 10 << 1000000;
        QTest::newRow("100 000 topics") << 100000 << 100000;
    }

    void floodsKeepTheWindowResponsiveAndTheStoreBounded()
    {
        QFETCH(int, topics);
        QFETCH(int, messages);
        QByteArray burst;
        for (int i = 0; i < messages; ++i)
            burst += FakeBroker::publishPacket("flood/" + QByteArray::number(i % topics),
                                               R"({"n":)" + QByteArray::number(i) + "}");
        FakeBroker broker(burst);
        const ConnectionProfile profile = profileFor(broker.port(), QStringLiteral("Flood"), QStringLiteral("#"));
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        Arrivals arrivals(ui.scope().mqttService());
        process_memory::resetPeak();
        const double before = residentMiB();
        QElapsedTimer took;
        took.start();
        ui.connectFromHome(profile.name);
        // From the moment the workspace is up; the flood has begun by then.
        TickWatch lag;
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.count, messages, 240000);
        ui.scope().messages()->flush();
        QTRY_VERIFY(ui.treeRow(QStringLiteral("flood")) != nullptr);
        ui.settle();
        const double peak = peakMiB() - before;
        qInfo("%d messages over %d topics in %lld ms: peak memory +%.0f MiB, GUI thread at worst %lld ms late",
              messages, topics, took.elapsed(), peak, lag.worstLateness());

        const auto state = ui.scope().messages()->value();
        QCOMPARE(qsizetype(state->byTopic->size()), qsizetype(topics));
        QVERIFY(qsizetype(state->records->size()) <= MessagesNotifier::maxRecords);
        for (const auto &entry : *state->byTopic)
            QVERIFY(qsizetype(entry.records.size()) <= MessagesNotifier::maxTopicRecords);
        QVERIFY2(peak < 400, qPrintable(QStringLiteral("peak +%1 MiB").arg(peak)));
        if (measuresHold())
            QVERIFY2(lag.worstLateness() <= 100, qPrintable(QStringLiteral("%1 ms late").arg(lag.worstLateness())));
    }

    // Empty, tiny and huge payloads from a peer arrive whole and counted, the huge ones are shown without being
    // formatted whole, and clearing the messages gives their memory back.
    void payloadsOfEverySizeArriveAndClearingReleasesThem()
    {
        const QString prefix = test_broker::uniqueName(QStringLiteral("sizes-")) + QLatin1Char('/');
        const ConnectionProfile profile
            = profileFor(test_broker::tcpPort(), QStringLiteral("Sizes"), prefix + QLatin1Char('#'));
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        Arrivals arrivals(ui.scope().mqttService());
        QVERIFY(connectAndSubscribe(ui, profile.name));

        QTemporaryDir dir;
        const QList<qsizetype> sizes{0, 1, qsizetype(10) << 20, qsizetype(100) << 20};
        const double baseline = residentMiB();
        for (qsizetype size : sizes) {
            const QString file = dir.filePath(QString::number(size));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(size, 'x'));
            out.close();
            const QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                        QString::number(test_broker::tcpPort()), QStringLiteral("-t"),
                                        prefix + QString::number(size), QStringLiteral("-f"), file};
            QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_pub"), arguments), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.count, int(sizes.size()), 60000);
        QCOMPARE(arrivals.sizes, sizes);

        // The tree shows every non-empty one (an empty payload clears its topic) with its preview.
        ui.scope().messages()->flush();
        QTRY_VERIFY(ui.treeRow(prefix.chopped(1)) != nullptr);
        ui.click(ui.treeRow(prefix.chopped(1)));
        QTRY_VERIFY(ui.treeRow(prefix + QStringLiteral("104857600")) != nullptr);
        QVERIFY(ui.treeRow(prefix + QStringLiteral("1")) != nullptr);
        QVERIFY(ui.treeRow(prefix + QStringLiteral("0")) == nullptr);
        ui.click(ui.treeRow(prefix + QStringLiteral("104857600")));
        ui.settle();
        const double shown = residentMiB();

        ui.click(QStringLiteral("clearMessagesButton"));
        QTRY_VERIFY(ui.treeRows().isEmpty());
        ui.settle();
        QVERIFY2(arrivals.huge.expired(), "the 100 MiB record is still held");
        const double cleared = residentMiB();
        // The client library keeps its read buffer, as large as the largest packet, while the connection lasts.
        blockingWait(ui.scope().mqttService()->disconnect());
        QTest::qWait(500);
        const double closed = residentMiB();
        qInfo("resident memory: %.0f MiB before, %.0f MiB with the payloads shown, %.0f MiB after clearing, "
              "%.0f MiB after disconnecting",
              baseline, shown, cleared, closed);
        QVERIFY2(shown - baseline >= 100, "the payloads were not held");
        if (measuresHold())
            QVERIFY2(closed - baseline < 64, "the payloads' memory was not given back");
    }

    // Eight 100 MiB payloads on one topic, sent back to back by eight peers while the topic is shown: the process
    // never holds more than the store's payload budget, two more payloads in flight and 150 MiB for everything else,
    // counting every copy on the way (the client library's buffer and message, the inbox, the record, the text shown).
    void hugePayloadsStayWithinTheMemoryBudget()
    {
        const QString prefix = test_broker::uniqueName(QStringLiteral("budget-")) + QLatin1Char('/');
        const QString topic = prefix + QStringLiteral("huge");
        const ConnectionProfile profile
            = profileFor(test_broker::tcpPort(), QStringLiteral("Budget"), prefix + QLatin1Char('#'));
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        Arrivals arrivals(ui.scope().mqttService());
        QVERIFY(connectAndSubscribe(ui, profile.name));

        // The first one selected, so that the right panel shows each new one as it comes.
        constexpr qsizetype size = qsizetype(100) << 20;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("payload"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(size, 'x'));
        }
        const QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                    QString::number(test_broker::tcpPort()), QStringLiteral("-t"), topic,
                                    QStringLiteral("-f"), file};
        QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_pub"), arguments), 0);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.count, 1, 60000);
        ui.scope().messages()->flush();
        QTRY_VERIFY(ui.treeRow(prefix.chopped(1)) != nullptr);
        ui.click(ui.treeRow(prefix.chopped(1)));
        QTRY_VERIFY(ui.treeRow(topic) != nullptr);
        ui.click(ui.treeRow(topic));
        ui.settle();

        const double first = residentMiB();
        process_memory::resetPeak();
        std::vector<std::unique_ptr<QProcess>> peers;
        for (int i = 0; i < 7; ++i) {
            peers.push_back(std::make_unique<QProcess>());
            peers.back()->start(QStringLiteral("mosquitto_pub"), arguments);
        }
        for (const auto &peer : peers)
            QVERIFY(peer->waitForFinished(120000) && peer->exitCode() == 0);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.count, 8, 120000);
        ui.scope().messages()->flush();
        ui.settle();
        const double peak = peakMiB();
        const double budget = double(MessagesNotifier::maxPayloadBytes >> 20) + 2 * 100 + 150;
        qInfo("eight 100 MiB payloads: resident memory %.0f MiB with the first one shown, peak %.0f MiB (budget %.0f MiB)",
              first, peak, budget);
        QCOMPARE(arrivals.sizes, QList<qsizetype>(8, size));
        if (measuresHold())
            QVERIFY2(peak <= budget, qPrintable(QStringLiteral("peak %1 MiB").arg(peak)));
    }

    // A huge payload on screen leaves the window answering clicks at once, in every display format, in the tree's
    // right panel and in the panels. The payload is a JSON document holding one long string, as a picture sent as text
    // would be: its JSON form cannot be judged from the first lines alone.
    void hugePayloadsLeaveClicksAnswered_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("10 MiB") << (qsizetype(10) << 20);
        QTest::newRow("100 MiB") << (qsizetype(100) << 20);
    }

    void hugePayloadsLeaveClicksAnswered()
    {
        QFETCH(qsizetype, size);
        // Generous for a loaded machine; bench_workspace_view measures the frames themselves.
        const qint64 bound = measuresHold() ? 400 : 4000;
        const ConnectionProfile profile = profileFor(test_broker::tcpPort(), QStringLiteral("Huge"), QStringLiteral("#"));
        WorkspaceFixture ui(WorkspaceFixture::storing(profile));
        ui.openWorkspace(profile.id);
        const QByteArray head = "{\"image\": \"";
        ui.deliver(QStringLiteral("camera/shot"), head + QByteArray(size - head.size() - 2, 'A') + "\"}");
        QTRY_VERIFY(ui.treeRow(QStringLiteral("camera")) != nullptr);
        ui.click(ui.treeRow(QStringLiteral("camera")));
        QTRY_VERIFY(ui.treeRow(QStringLiteral("camera/shot")) != nullptr);
        ui.settle();

        QStringList slow;
        const auto answer = [&](const QString &what, QQuickItem *item) {
            const qint64 ms = answerMs(ui, item);
            qInfo("%s: %lld ms", qPrintable(what), ms);
            if (ms < 0 || ms > bound)
                slow.append(QStringLiteral("%1 %2 ms").arg(what).arg(ms));
            ui.settle();
        };
        answer(QStringLiteral("selecting the topic"), ui.treeRow(QStringLiteral("camera/shot")));
        QCOMPARE(ui.items(QStringLiteral("messageRow")).size(), 1);
        for (const QString &view : {QStringLiteral("tree"), QStringLiteral("panels")}) {
            for (const char *format : {"formatChoice_1", "formatChoice_2", "formatChoice_0"})
                answer(view + QLatin1Char(' ') + QLatin1String(format), ui.item(QLatin1String(format)));
            if (view == QLatin1String("tree"))
                answer(QStringLiteral("switching to the panels"), ui.item(QStringLiteral("viewModeButton")));
        }
        QCOMPARE(ui.items(QStringLiteral("messagePanel")).size(), 1);
        QVERIFY2(slow.isEmpty(), qPrintable(slow.join(QStringLiteral(", "))));
    }

    // Names and payloads no well-behaved peer sends: each arrives, is stored under its own name and shown; the window
    // survives a 4 000-level topic and a payload nested 100 000 levels deep.
    void hostileTopicsAndPayloadsAreStoredAndShown()
    {
        QByteArray deepTopic = "deep";
        for (int i = 0; i < 3999; ++i)
            deepTopic += "/s";
        const QByteArray longTopic = "long/" + QByteArray(65535 - 5, 'x');
        const QByteArray nested = QByteArray(100000, '[') + QByteArray(100000, ']');
        const QList<QPair<QByteArray, QByteArray>> messages{
            {"empty//segments/", "1"},
            {"/leading", "2"},
            {deepTopic, "3"},
            {longTopic, "4"},
            {"bad/\xff\xfe/utf8", "5"},
            {"payload/invalid-utf8", "\xc3\x28\xa0\xa1\xff"},
            {"payload/nested-json", nested},
        };
        QByteArray burst;
        for (const auto &[topic, payload] : messages)
            burst += FakeBroker::publishPacket(topic, payload);
        FakeBroker broker(burst);
        const ConnectionProfile profile = profileFor(broker.port(), QStringLiteral("Hostile"), QStringLiteral("#"));
        WorkspaceFixture ui([&](StorageService &storage) {
            WorkspaceFixture::storing(profile)(storage);
            blockingWait(storage.setDisplayFormat(QStringLiteral("json")));
        });
        Arrivals arrivals(ui.scope().mqttService());
        ui.connectFromHome(profile.name);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.count, int(messages.size()), 20000);
        ui.scope().messages()->flush();

        const auto state = ui.scope().messages()->value();
        QCOMPARE(qsizetype(state->byTopic->size()), messages.size());
        for (const QString &topic : {QString::fromUtf8(deepTopic), QString::fromUtf8(longTopic),
                                     QStringLiteral("empty//segments/"), QStringLiteral("/leading")})
            QVERIFY2(state->byTopic->find(topic), qPrintable(topic.left(40)));

        // The deep topic opens level by level as far as a user would click, and the nested payload is shown.
        QTRY_VERIFY(ui.treeRow(QStringLiteral("deep")) != nullptr);
        QString path = QStringLiteral("deep");
        for (int level = 0; level < 8; ++level) {
            ui.settle();
            ui.click(ui.treeRow(path));
            path += QStringLiteral("/s");
            QTRY_VERIFY2(ui.treeRow(path) != nullptr, qPrintable(ui.treeNames().join(QLatin1Char(','))));
        }
        ui.settle();
        ui.click(ui.treeRow(QStringLiteral("payload")));
        QTRY_VERIFY(ui.treeRow(QStringLiteral("payload/nested-json")) != nullptr);
        ui.settle();
        ui.click(ui.treeRow(QStringLiteral("payload/nested-json")));
        ui.settle();
        QVERIFY(!ui.items(QStringLiteral("messageRow")).isEmpty());
    }
};

QTEST_MAIN(FloodsAndSizesTest)
#include "test_floods_and_sizes.moc"
