// Resident memory of the message side for many topics: 100 000 topics of one 10-byte message each, six
// levels with shared prefixes, in the store, its topic tree and the tree's row model. Prints the memory
// above the empty program, in total and per topic.
#include "providers/messages_notifier.h"
#include "widgets/topic_tree_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kTopics = 100000;

// Kilobytes resident, from /proc.
qint64 residentKiB()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Six levels; the first five are shared by 100 topics each.
QString topicOf(int i)
{
    return QStringLiteral("site%1/floor%2/room%3/rack%4/unit%5/sensor%6")
        .arg(i % 2)
        .arg(i % 5)
        .arg(i % 10)
        .arg(i % 20)
        .arg(i % 1000)
        .arg(i);
}

void report(const char *what, qint64 kib)
{
    std::printf("%-28s %8.1f MiB  %6.0f bytes per topic\n", what, double(kib) / 1024, double(kib) * 1024 / kTopics);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MessagesNotifier store;
    TopicTreeModel model;
    const qint64 empty = residentKiB();

    const QDateTime time = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kTopics; ++i) {
        auto record = std::make_shared<MqttMessageRecord>();
        record->topic = topicOf(i);
        record->payload = QByteArray("21.5 deg C");
        record->time = time.addMSecs(i);
        store.onMessage(record);
    }
    store.flush();
    const qint64 withStore = residentKiB();
    model.setMessages(&store);
    const qint64 withTree = residentKiB();

    std::printf("%d topics of one 10-byte message, 6 levels (%d rows shown)\n", kTopics, model.rowCount());
    report("store", withStore - empty);
    report("tree and row model", withTree - withStore);
    report("store, tree and row model", withTree - empty);
    std::printf("budget: 80 MiB above the empty program: %s\n", withTree - empty <= 80 * 1024 ? "held" : "EXCEEDED");
    return 0;
}
