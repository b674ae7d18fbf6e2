#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// JSON re-formatting for the publish controls (the singleton `JsonText`): a payload typed as JSON is written
// again with a two-space indent, members in the order they were typed.
class JsonText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit JsonText(QObject *parent = nullptr);

    // The indented form of `text`; `text` itself when it is blank or not JSON.
    [[nodiscard]] Q_INVOKABLE static QString beautify(const QString &text);
};
