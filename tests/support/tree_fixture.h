#pragma once

#include "providers/messages_notifier.h"

#include <QString>
#include <QStringList>

// A message store fed directly, for the topic tree tests: each call delivers records and flushes at once.
class TreeFixture
{
public:
    // Delivers one record per topic with the payload "p" (or "" for removal), at the given time.
    void publish(const QStringList &topics, qint64 timeMs = 1000, const QByteArray &payload = "p");
    void remove(const QString &topic) { publish({topic}, 0, QByteArray()); }

    MessagesNotifier store;
};
