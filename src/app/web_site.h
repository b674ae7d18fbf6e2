#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The product web site shown in the home screen's footer, and the one way to open it.
class WebSite : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString address READ address CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QString address();
    // True when `address` is an absolute http(s) URL with a host, the only kind the footer hands on.
    [[nodiscard]] static bool canOpen(const QString &address);
    // Opens the site with the desktop's default handling when it can be opened; false when it was not.
    Q_INVOKABLE bool open() const;
};
