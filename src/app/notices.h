#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The window's transient one-line notices: any screen (or C++ code) asks for a notice and the notice bar of the main
// window shows it, over whatever screen is on top.
class Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")

public:
    using QObject::QObject;

    Q_INVOKABLE void show(const QString &text) { emit shown(text); }

signals:
    void shown(const QString &text);
};
