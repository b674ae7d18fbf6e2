#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The system clipboard for the views (the singleton `Clipboard`).
class Clipboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Clipboard(QObject *parent = nullptr);

    Q_INVOKABLE static void setText(const QString &text);
};
