#pragma once

#include "providers/frame_pacer.h"
#include "providers/messages_state.h"
#include "services/mqtt_message_record.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

// The message store: keeps every record the session delivers, applies arrivals in batches at the next frame of the
// window that shows them (at most one batch a frame) and at most 100 ms after they came when no frame comes, bounds
// memory (200 records per topic, 5000 overall, 512 MiB of payload), treats an empty payload as the removal of its
// topic, and publishes a new MessagesState snapshot after every change. Huge payloads are applied as they come, and a
// flush leaves room under the payload bound for one more as large as its largest: the next one is made before the
// store can drop anything for it, so memory stays within the bound plus the payloads in flight.
class MessagesNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The message store is reached through App.messages")
    Q_PROPERTY(qint64 revision READ revision NOTIFY changed)
    // No record is stored.
    Q_PROPERTY(bool empty READ isEmpty NOTIFY emptyChanged)

public:
    static constexpr int flushIntervalMs = 100;
    static constexpr qsizetype maxRecords = 5000;
    static constexpr qsizetype maxTopicRecords = 200;
    // Payload bytes of the records held by the queue or a topic's list. Beyond it the oldest records go first, across
    // topics; each topic keeps its newest record whatever its size.
    static constexpr qint64 maxPayloadBytes = qint64(512) << 20;

    explicit MessagesNotifier(QObject *parent = nullptr);
    // Takes its records from `source`'s messagesReceived(const MqttMessageBatch &) signal (the MQTT service).
    template <typename Source>
        requires requires { &Source::messagesReceived; }
    explicit MessagesNotifier(Source *source, QObject *parent = nullptr)
        : MessagesNotifier(parent)
    {
        connect(source, &Source::messagesReceived, this, &MessagesNotifier::onMessages);
    }

    // Applies arrivals when `pacer` starts its next frame, and still within flushIntervalMs when it starts none. Without
    // a pacer (or once it is gone) arrivals wait for flushIntervalMs.
    void setFramePacer(FramePacer *pacer);

    [[nodiscard]] std::shared_ptr<const MessagesState> value() const { return m_state; }
    [[nodiscard]] qint64 revision() const { return m_state->revision; }
    [[nodiscard]] bool isEmpty() const { return m_state->records->empty(); }

    // Empties the store on the user's request; kept paths survive.
    Q_INVOKABLE void clear();
    // Empties the store, kept paths included, when a connection starts.
    Q_INVOKABLE void resetFor();
    // Every stored topic, in the store's order, equal to `path` or below it.
    [[nodiscard]] Q_INVOKABLE QStringList topicsUnder(const QString &path) const;
    // Removes `topics` (what topicsUnder(path) returned) and keeps the parent of `path` visible.
    Q_INVOKABLE void deleteSubtree(const QString &path, const QStringList &topics);

    // Applies every pending record now (tests and benchmarks; frames and the timers apply them in bounded steps).
    void flush();

public slots:
    void onMessage(const MqttMessageRecordPtr &record);
    void onMessages(const MqttMessageBatch &batch);

signals:
    // A new snapshot replaced value().
    void changed();
    void emptyChanged();

private:
    // The longest one timed step spends applying records.
    static constexpr std::chrono::milliseconds kStepBudget{10};
    // The longest a step inside a frame spends applying records: the views' own work on the changes follows in the
    // same frame.
    static constexpr std::chrono::milliseconds kFrameStepBudget{4};
    // Pending payload bytes from which records are applied without waiting for the timer.
    static constexpr qint64 kApplyAtOnceBytes = qint64(64) << 20;

    // What one flush changed.
    struct FlushChanges {
        quint64 serial = 0;
        // Dirty topics in the order they first received a record; a removed one is struck out (false), and a topic
        // that comes back after its removal joins again at the end.
        std::vector<std::pair<QString, bool>> dirty;
        // A topic was removed.
        bool structural = false;
        // Removed topic → how many records had been pushed onto the queue before its last removal.
        QHash<QString, qsizetype> removedAt;
        qsizetype pushed = 0;
        // The largest payload applied.
        qint64 largest = 0;
    };

    // Where the records a step leaves pending go on: in a step right after, or in the next frame.
    enum class Rest { nextStep, nextFrame };

    void scheduleFlush();
    void flushStep();
    void frameStarting();
    // Applies pending records, all of them when `budgetMs` is negative, else until that many milliseconds passed.
    void applyPending(qint64 budgetMs, Rest rest = Rest::nextStep);
    // Takes pending records into the queue and the topics' lists, oldest first, within the budget.
    void takePending(qint64 budgetMs, FlushChanges &changes);
    // An empty payload: the topic and its list go.
    void removeTopic(const QString &topic, FlushChanges &changes);
    void store(const MqttMessageRecordPtr &record, FlushChanges &changes);
    void markDirty(TopicMap::Entry &entry, FlushChanges &changes);
    // Drops what the flush's removals, the record bounds and the payload bound leave no room for.
    void enforceBounds(FlushChanges &changes);
    // Publishes a snapshot naming the topics still held that the flush changed, if it changed any.
    void publishChanges(FlushChanges changes);
    void removeFromQueue(const QHash<QString, qsizetype> &removedAt, qsizetype pushed);
    // Drops the oldest records while more than `limit` payload bytes are held; returns the topics whose lists lost
    // records.
    QList<TopicMap::Entry *> enforceByteCap(qint64 limit);
    void countBytes();
    void replaceCollections(std::shared_ptr<const KeptPaths> keptPaths);
    void publish(MessagesState state);

    std::shared_ptr<MessageQueue> m_records;
    std::shared_ptr<TopicMap> m_byTopic;
    std::shared_ptr<const MessagesState> m_state;
    std::vector<MqttMessageRecordPtr> m_pending;
    qint64 m_pendingBytes = 0;
    quint64 m_flushSerial = 0;
    // Payload bytes in the topics' lists, and in the queue; a record in both counts in both.
    qint64 m_listBytes = 0;
    qint64 m_queueBytes = 0;
    bool m_toldEmpty = true;
    QPointer<FramePacer> m_pacer;
    // The bound on the wait for a frame, and the only flush without a pacer.
    QTimer m_flushTimer;
    // Runs the next step at once while records are still pending after a step.
    QTimer m_continueTimer;
};

// The text before the last "/" of `path` when that "/" is not its first character; nothing otherwise.
[[nodiscard]] std::optional<QString> parentOf(const QString &path);
