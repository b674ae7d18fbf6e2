#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The window's notices: any screen (or C++ code) asks for a notice and the notice bar of the main window
// shows it, over whatever screen is on top. A plain notice is one brief line; an error notice shows its
// whole text and stays long enough to be read, with a control to dismiss it.
class Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by App")

public:
    using QObject::QObject;

    Q_INVOKABLE void show(const QString &text) { emit shown(text, false); }
    Q_INVOKABLE void showError(const QString &text) { emit shown(text, true); }

signals:
    void shown(const QString &text, bool error);
};
