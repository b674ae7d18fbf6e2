// What the inbox keeps of the messages given back to it: only a bounded amount, and only until the receiving thread
// next adds an arrival or the inbox closes.
#include "services/mqtt_inbox.h"

#include <QTest>

namespace {

mqtt::const_message_ptr messageOf(qsizetype payloadBytes)
{
    return mqtt::make_message("site/a", std::string(std::size_t(payloadBytes), 'x'));
}

std::vector<MqttInbox::Entry> entriesOf(const std::vector<mqtt::const_message_ptr> &messages)
{
    std::vector<MqttInbox::Entry> entries;
    for (const auto &message : messages)
        entries.push_back({message, 0, {}});
    return entries;
}

// How many of `messages` are still held by someone other than the caller.
int heldElsewhere(const std::vector<mqtt::const_message_ptr> &messages)
{
    int held = 0;
    for (const auto &message : messages)
        held += message.use_count() > 1 ? 1 : 0;
    return held;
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
        std::vector<mqtt::const_message_ptr> messages;
        for (int i = 0; i < 100; ++i)
            messages.push_back(messageOf(64));
        for (int i = 0; i < 3; ++i)
            messages.push_back(messageOf(400 * 1024));
        messages.push_back(messageOf(2 * 1024 * 1024));
        inbox.giveBack(entriesOf(messages));
        QCOMPARE(heldElsewhere(messages), 102);
        QVERIFY(messages[101].use_count() > 1);
        QCOMPARE(messages[102].use_count(), 1);
        QCOMPARE(messages[103].use_count(), 1);

        // A second batch beyond the bound is not kept either.
        std::vector<mqtt::const_message_ptr> more{messageOf(400 * 1024)};
        inbox.giveBack(entriesOf(more));
        QCOMPARE(heldElsewhere(more), 0);

        inbox.addArrival(messageOf(10));
        QCOMPARE(heldElsewhere(messages), 0);
        const auto taken = inbox.take();
        QCOMPARE(taken.size(), std::size_t(1));
    }

    void closingFreesWhatWasGivenBack()
    {
        MqttInbox inbox(MqttInboxLimits{});
        std::vector<mqtt::const_message_ptr> messages{messageOf(64), messageOf(64)};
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
