#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Keeps a password field's text away from assistive technology. Qt Quick's own accessibility interface of a
// text field reports the real text as its value and through its text interface even while the field shows
// bullets; the guarded field gets an interface that reports bullets instead whenever its echo mode hides
// the text, and is marked as a password edit. `name` is the field's accessible name (its label).
class PasswordFieldGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit PasswordFieldGuard(QObject *parent = nullptr);
    ~PasswordFieldGuard() override;

    [[nodiscard]] QQuickItem *field() const { return m_field; }
    void setField(QQuickItem *field);
    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &name);

    // The guard of `object`, if it is a guarded field.
    [[nodiscard]] static PasswordFieldGuard *guardOf(QObject *object);

signals:
    void fieldChanged();
    void nameChanged();

private:
    QPointer<QQuickItem> m_field;
    QString m_name;
};
