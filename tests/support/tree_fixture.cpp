#include "support/tree_fixture.h"

#include <QDateTime>

void TreeFixture::publish(const QStringList &topics, qint64 timeMs, const QByteArray &payload)
{
    for (const QString &topic : topics) {
        auto record = std::make_shared<MqttMessageRecord>();
        record->topic = topic;
        record->payload = payload;
        record->time = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
        store.onMessage(record);
    }
    store.flush();
}
