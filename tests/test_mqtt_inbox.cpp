// What the inbox keeps of the messages given back to it: only a bounded amount, and only until the receiving thread
// next adds an arrival or the inbox closes.
#include "services/mqtt_inbox.h"

#include <QTest>
#include <algorithm>

namespace {

// Payloads whose sharing shows who else still holds them.
QByteArray payloadOf(qsizetype bytes)
{
    return QByteArray(bytes, 'x');
}

std::vector<MqttInbox::Entry> entriesOf(const QList<QByteArray> &payloads)
{
    std::vector<MqttInbox::Entry> entries;
    for (const QByteArray &payload : payloads)
        entries.push_back({{"site/a", payload, 0, false}, 0, {}});
    return entries;
}

bool sharedElsewhere(const QByteArray &payload)
{
    return !payload.isDetached();
}

// How many of `payloads` are still held by someone other than the caller.
int heldElsewhere(const QList<QByteArray> &payloads)
{
    return int(std::count_if(payloads.cbegin(), payloads.cend(), sharedElsewhere));
}

} // namespace

class MqttInboxTest : public QObject
{
    Q_OBJECT

private slots:
    void givenBackMessagesAreBoundedAndFreedByTheNextArrival()
    {
        MqttInbox inbox(MqttInboxLimits{});
        // 100 small ones fit; of 3 x 400 KiB only two more fit in the 1 MiB of payload that may wait; 2 MiB never.
        QList<QByteArray> messages;
        for (int i = 0; i < 100; ++i)
            messages.push_back(payloadOf(64));
        for (int i = 0; i < 3; ++i)
            messages.push_back(payloadOf(400 * 1024));
        messages.push_back(payloadOf(2 * 1024 * 1024));
        inbox.giveBack(entriesOf(messages));
        QCOMPARE(heldElsewhere(messages), 102);
        QVERIFY(sharedElsewhere(messages[101]));
        QVERIFY(!sharedElsewhere(messages[102]));
        QVERIFY(!sharedElsewhere(messages[103]));

        // A second batch beyond the bound is not kept either.
        QList<QByteArray> more{payloadOf(400 * 1024)};
        inbox.giveBack(entriesOf(more));
        QCOMPARE(heldElsewhere(more), 0);

        inbox.addArrival({"site/b", payloadOf(10), 0, false});
        QCOMPARE(heldElsewhere(messages), 0);
        const auto taken = inbox.take();
        QCOMPARE(taken.size(), std::size_t(1));
    }

    void closingFreesWhatWasGivenBack()
    {
        MqttInbox inbox(MqttInboxLimits{});
        QList<QByteArray> messages{payloadOf(64), payloadOf(64)};
        inbox.giveBack(entriesOf(messages));
        QCOMPARE(heldElsewhere(messages), 2);
        inbox.close();
        QCOMPARE(heldElsewhere(messages), 0);
        inbox.giveBack(entriesOf(messages));
        QCOMPARE(heldElsewhere(messages), 0);
    }
};

QTEST_APPLESS_MAIN(MqttInboxTest)
#include "test_mqtt_inbox.moc"
