/*
 * Gives guarded password fields their own accessibility interface. The guards map links each field
 * to its guard. The first guard installs a factory, which builds a GuardedFieldAccessible only for
 * fields that appear in the map. That interface reads the field's QML properties by name and turns
 * the text into bullets while echoMode is not Normal. setField keeps the map current and discards
 * any interface made before guarding, so the next query reaches the factory.
 */
#include "widgets/password_field_guard.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QHash>
#include <QQuickWindow>

namespace {

QHash<QObject *, PasswordFieldGuard *> &guards()
{
    // A function-local static, built on first use and shared by every guard and by the factory.
    static QHash<QObject *, PasswordFieldGuard *> map;
    return map;
}

// The accessibility interface of a guarded field: what Qt Quick reports for a text field, except that the
// text is bullets while the echo mode hides it.
class GuardedFieldAccessible : public QAccessibleObject, public QAccessibleTextInterface
{
public:
    explicit GuardedFieldAccessible(QQuickItem *item)
        : QAccessibleObject(item)
    {
    }

    // object() is the item given to the constructor.
    [[nodiscard]] QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }
    // TextInput.Normal is 0; Password, NoEcho and PasswordEchoOnEdit all hide the text.
    [[nodiscard]] bool hidden() const { return item()->property("echoMode").toInt() != 0; }
    [[nodiscard]] QString shownText() const
    {
        const QString text = item()->property("text").toString();
        // Keeps the length, with one bullet per character: a hidden "abc" becomes three U+2022
        // characters, so offsets into the real text still fit.
        return hidden() ? QString(text.size(), QChar(0x2022)) : text;
    }

    QAccessibleInterface *parent() const override
    {
        // Skips ancestors that have no interface and uses the nearest one that does; without any,
        // it uses the window.
        for (QQuickItem *at = item()->parentItem(); at; at = at->parentItem()) {
            if (QAccessibleInterface *parent = QAccessible::queryAccessibleInterface(at))
                return parent;
        }
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }
    // Reports no children, so items inside the field are not exposed through it.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QWindow *window() const override { return item()->window(); }
    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = item()->hasActiveFocus();
        state.editable = true;
        state.passwordEdit = true;
        // isVisible is false also when an ancestor is hidden.
        state.invisible = !item()->isVisible();
        return state;
    }

    QRect rect() const override
    {
        if (!item()->window())
            return {};
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        // Maps the item's own box to the scene, then moves the scene's top-left corner to screen
        // coordinates; the size is taken as is.
        return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    QString text(QAccessible::Text type) const override
    {
        switch (type) {
        case QAccessible::Name:
            // A field whose guard has gone, or has let it go, reports an empty name.
            if (PasswordFieldGuard *guard = PasswordFieldGuard::guardOf(object()))
                return guard->name();
            return {};
        case QAccessible::Value:
            return shownText();
        default:
            return {};
        }
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is offered as well, so text read through it is bullets too.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleObject::interface_cast(type);
    }

    // Text interface: the shown text, the real cursor and selection.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        // Offsets come from the real field; because the shown text has the same length, they line
        // up with it.
        if (index == 0 && selectionCount() == 1) {
            *start = item()->property("selectionStart").toInt();
            *end = item()->property("selectionEnd").toInt();
        }
    }
    int selectionCount() const override
    {
        // A selection exists only when its start and end differ.
        return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { QMetaObject::invokeMethod(item(), "deselect"); }
    void setSelection(int, int start, int end) override
    {
        // Calls the item's select method by name; when the item has no such method, the call fails
        // and nothing changes.
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, start), Q_ARG(int, end));
    }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { item()->setProperty("cursorPosition", position); }
    // For a hidden "secret", the range from 1 to 3 gives two bullets.
    QString text(int start, int end) const override { return shownText().mid(start, end - start); }
    // Counted on the real text, which is as long as the shown text.
    int characterCount() const override { return int(item()->property("text").toString().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }
};

QAccessibleInterface *guardedFieldFactory(const QString &, QObject *object)
{
    // Returning null for any other object lets the next factory build the usual interface.
    if (auto *item = qobject_cast<QQuickItem *>(object); item && guards().contains(object))
        return new GuardedFieldAccessible(item);
    return nullptr;
}

} // namespace

PasswordFieldGuard::PasswordFieldGuard(QObject *parent)
    : QObject(parent)
{
    // The most recently installed factory is asked first, so this one is asked before Qt Quick's.
    static const bool installed = [] {
        // The static's initializer runs once, on the first guard, however many guards are made.
        QAccessible::installFactory(guardedFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

PasswordFieldGuard::~PasswordFieldGuard()
{
    // Removes the field from the map, so the factory stops wrapping it.
    setField(nullptr);
}

void PasswordFieldGuard::setField(QQuickItem *field)
{
    if (m_field == field)
        return;
    // Unregisters the old field before the new one takes its place.
    if (m_field)
        guards().remove(m_field);
    m_field = field;
    if (m_field) {
        guards().insert(m_field, this);
        // An interface made for the field before it was guarded would keep reporting its text.
        QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(m_field);
        // Deleting the cached interface makes the next query go through the factories again, which
        // now return the guarded interface.
        if (existing && !dynamic_cast<GuardedFieldAccessible *>(existing))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
    emit fieldChanged();
}

void PasswordFieldGuard::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

PasswordFieldGuard *PasswordFieldGuard::guardOf(QObject *object)
{
    // value() gives null for an object that is not a guarded field.
    return guards().value(object);
}
