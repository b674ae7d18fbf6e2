#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <chrono>

class QWindow;

// One running program per desktop session, as desktop applications do it: the first start owns a unique
// name on the session bus and answers the freedesktop activation call by bringing its window to the front;
// a later start makes that call and ends. Without a session bus every start runs on its own (the box locks
// still keep a second one away from the data).
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Claim {
        owned,      // this start owns the name and serves activation
        activated,  // another start owns it and has come to the front: end this one
        unanswered, // another process owns it but did not answer in time
        noBus,      // no session bus to ask
    };

    SingleInstance(QDBusConnection bus, QString serviceName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or asks its owner to activate (waiting at most `timeout` for the answer).
    Claim claim(std::chrono::milliseconds timeout);
    // The window that activation brings to the front; none until it exists.
    void setWindow(QWindow *window);

    // The object path of the activation interface for a service name ("org.a.B" -> "/org/a/B").
    [[nodiscard]] static QString objectPathFor(const QString &serviceName);

public slots:
    // org.freedesktop.Application
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &name, const QVariantList &parameter,
                                     const QVariantMap &platformData);

signals:
    void activated();

private:
    QDBusConnection m_bus;
    QString m_serviceName;
    bool m_owned = false;
    QPointer<QWindow> m_window;
};
