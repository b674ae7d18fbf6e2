#include "support/accessibility_audit.h"

#include <QSet>
#include <QTest>

namespace accessibility_audit {

namespace {

void walk(QAccessibleInterface *parent, QList<Exposed> &out, QSet<QAccessibleInterface *> &seen)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        if (!child || !child->isValid() || seen.contains(child))
            continue;
        seen.insert(child);
        out.append({qobject_cast<QQuickItem *>(child->object()), child->role(), child->text(QAccessible::Name),
                    child->state()});
        walk(child, out, seen);
    }
}

bool inherits(const QQuickItem *item, const char *className)
{
    return item && item->inherits(className);
}

// A field the user types into; read-only text that can only be selected is no control.
bool isTextInput(const QQuickItem *item)
{
    return (inherits(item, "QQuickTextInput") || inherits(item, "QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

// The text the user sees on a control that has one: the tooltip of an icon-only button, the text of a button or a link.
// Empty where the name has nothing visible to match (text fields, combo boxes, cards).
QString visibleTextOf(const Exposed &node)
{
    const QString tip = node.item->property("tip").toString();
    if (!tip.isEmpty())
        return tip;
    if (inherits(node.item, "QQuickAbstractButton") || node.role == QAccessible::Link)
        return node.item->property("text").toString();
    return {};
}

// True for the rows of a tree (or what is inside them), which the arrow keys reach once the tree has the focus.
bool inTree(const QQuickItem *item)
{
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (const QAccessibleInterface *ancestor = QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(at));
            ancestor && ancestor->role() == QAccessible::Tree)
            return true;
    }
    return false;
}

bool sameText(const QString &a, const QString &b)
{
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<Exposed> exposedTree(QQuickWindow *window)
{
    // Controls make their accessibility objects when assistive technology becomes active; what reacts to that runs once
    // the events are processed.
    QAccessible::setActive(true);
    QTest::qWait(20);
    QList<Exposed> tree;
    QSet<QAccessibleInterface *> seen;
    if (QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window))
        walk(root, tree, seen);
    return tree;
}

bool isInteractive(const Exposed &node)
{
    switch (node.role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
        return inherits(node.item, "QQuickAbstractButton");
    default:
        return isTextInput(node.item);
    }
}

QString describe(const Exposed &node)
{
    const QString type = node.item ? QString::fromLatin1(node.item->metaObject()->className()) : QStringLiteral("?");
    const QString objectName = node.item ? node.item->objectName() : QString();
    return QStringLiteral("%1 \"%2\" (role %3, name \"%4\")")
        .arg(type, objectName, QString::number(int(node.role), 16), node.name);
}

QStringList treeFaults(const QList<Exposed> &tree)
{
    QStringList faults;
    for (const Exposed &node : tree) {
        if (!node.item)
            continue;
        if (node.name.contains(QLatin1String("undefined"), Qt::CaseInsensitive))
            faults << QStringLiteral("names undefined: ") + describe(node);
        if (node.state.invisible)
            faults << QStringLiteral("exposed while hidden: ") + describe(node);
        if ((node.role == QAccessible::PageTab || node.role == QAccessible::Dialog) && node.name.trimmed().isEmpty())
            faults << QStringLiteral("screen or dialog without a name: ") + describe(node);
        if (isInteractive(node)) {
            const QString visible = visibleTextOf(node);
            if (node.name.trimmed().isEmpty())
                faults << QStringLiteral("no name: ") + describe(node);
            else if (!visible.isEmpty() && !sameText(visible, node.name))
                faults << QStringLiteral("name is not the visible text \"%1\": ").arg(visible) + describe(node);
        }
        const QVariant checked = node.item->property("checked");
        if (node.item->property("checkable").toBool() && bool(node.state.checked) != checked.toBool())
            faults
                << QStringLiteral("reports checked %1 but is %2: ").arg(bool(node.state.checked)).arg(checked.toBool())
                    + describe(node);
    }
    return faults;
}

QList<QQuickItem *> tabChain(QQuickWindow *window, int limit)
{
    QList<QQuickItem *> chain;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *now = window->activeFocusItem();
        if (!now || chain.contains(now))
            break;
        chain.append(now);
    }
    return chain;
}

QStringList unreachable(const QList<Exposed> &tree, const QList<QQuickItem *> &chain)
{
    QSet<const QQuickItem *> controls;
    for (const Exposed &node : tree) {
        if (node.item && isInteractive(node))
            controls.insert(node.item);
    }
    // The control itself has the focus, or a part of it that is no control of its own (the field of a spin box).
    const auto reached = [&](const QQuickItem *item) {
        return std::any_of(chain.begin(), chain.end(), [&](const QQuickItem *focused) {
            return focused == item || (item->isAncestorOf(focused) && !controls.contains(focused));
        });
    };
    // While a modal popup holds the focus, only what is in it can be reached.
    const QQuickItem *fence = chain.isEmpty() ? nullptr : chain.constFirst();
    while (fence && !fence->inherits("QQuickPopupItem"))
        fence = fence->parentItem();
    QStringList missed;
    for (const Exposed &node : tree) {
        if (!node.item || node.state.disabled || node.state.invisible || inTree(node.item))
            continue;
        if (fence && !fence->isAncestorOf(node.item))
            continue;
        if ((isInteractive(node) || node.role == QAccessible::Tree) && !reached(node.item))
            missed << describe(node);
    }
    return missed;
}

} // namespace accessibility_audit
