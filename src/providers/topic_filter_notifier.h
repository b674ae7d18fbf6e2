#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The search text of the topic tree, as typed; empty at first. Lives as long as the application, so a
// filter survives view switches and reconnects. Also holds the rule by which a filter selects topics.
class TopicFilterNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through App.topicFilter")
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)

public:
    explicit TopicFilterNotifier(QObject *parent = nullptr);

    [[nodiscard]] const QString &value() const { return m_value; }
    Q_INVOKABLE void set(const QString &text);

    // The search text with surrounding white space removed, lower-cased.
    [[nodiscard]] static QString normalized(const QString &text);
    // Whether `topic`, lower-cased, contains the normalized filter; an empty filter matches everything.
    [[nodiscard]] static bool matches(const QString &topic, const QString &normalizedFilter);
    // The same for a topic already lower-cased.
    [[nodiscard]] static bool matchesLowerCase(const QString &lowerCaseTopic, const QString &normalizedFilter);

signals:
    void valueChanged();

private:
    QString m_value;
};
