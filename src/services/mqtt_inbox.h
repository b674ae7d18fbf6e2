#pragma once

#include "services/mqtt_arrival.h"
#include "services/mqtt_message_record.h"

#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// How much the inbox holds before the client library's receiving thread has to wait.
struct MqttInboxLimits {
    qsizetype records = 50000;
    qsizetype bytes = qsizetype(64) << 20;
};

// The bounded hand-over between the client library's receiving thread and the GUI thread. The receiving
// thread only takes each message out of the library and moves it in; when the inbox is full it waits until the
// GUI thread takes the batch, so that TCP pushes back on the broker and nothing is dropped. Records of the
// user's own publishes join the same queue, so that every listener sees one order.
//
// The arrivals of a batch whose records are made go back to the receiving thread, which frees them on its next
// arrival: freeing memory another thread allocated takes that thread's allocator lock, and under a flood the two
// threads would contend for it on every message.
//
// The receiving thread waits while it holds the client library's lock. A GUI-thread call into the library
// therefore opens a `CallGuard` first: while one is open, a full inbox does not hold the receiving thread.
class MqttInbox
{
public:
    // One waiting message: an arrival, or an own record already made.
    struct Entry {
        MqttArrival arrival;
        qint64 arrivedMsecs = 0;
        MqttMessageRecordPtr own;
    };

    // Keeps a full inbox from holding the receiving thread while the GUI thread calls into the library.
    class CallGuard
    {
    public:
        explicit CallGuard(MqttInbox &inbox);
        ~CallGuard();
        CallGuard(const CallGuard &) = delete;
        CallGuard &operator=(const CallGuard &) = delete;

    private:
        MqttInbox &m_inbox;
    };

    explicit MqttInbox(MqttInboxLimits limits);

    // `wake` runs (on the adding thread, inside the inbox's lock) each time the inbox stops being empty.
    void setWake(std::function<void()> wake);
    // The receiving thread: adds the arrival, first waiting while the inbox is full. Dropped once closed.
    void addArrival(MqttArrival arrival);
    // The client library's message-arrived callback, with the inbox as its context.
    static int deliver(void *inbox, char *topicName, int topicLength, MQTTAsync_message *message);
    // The GUI thread: adds an own record at once, whatever the fill.
    void addOwn(MqttMessageRecordPtr record);
    // The GUI thread: takes back an own record that has not been taken yet (its publish failed).
    void withdrawOwn(const MqttMessageRecordPtr &record);
    // The GUI thread: everything waiting, in order; a waiting receiving thread goes on.
    [[nodiscard]] std::vector<Entry> take();
    // The GUI thread: the entries of a taken batch that it has no more use for. Small arrivals are kept for the
    // receiving thread to free; the rest are freed here.
    void giveBack(std::vector<Entry> entries);
    // Nobody listens any more: nothing waits from now on and arrivals are dropped.
    void close();

    // The most the inbox held at once since it was made (for tests and benchmarks).
    [[nodiscard]] qsizetype peakRecords() const;
    [[nodiscard]] qsizetype peakBytes() const;

private:
    void append(Entry entry, qsizetype bytes);
    [[nodiscard]] bool full(qsizetype incoming) const;

    const MqttInboxLimits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_taken;
    std::function<void()> m_wake;
    std::vector<Entry> m_entries;
    qsizetype m_bytes = 0;
    // Given back, for the receiving thread to free; at most kSpentBytes of payload wait here when traffic stops.
    std::vector<MqttArrival> m_spent;
    qsizetype m_spentBytes = 0;
    qsizetype m_peakRecords = 0;
    qsizetype m_peakBytes = 0;
    int m_openCalls = 0;
    bool m_closed = false;
};
