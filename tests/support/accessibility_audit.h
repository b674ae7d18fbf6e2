#pragma once

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

// What assistive technology and the keyboard reach of a window: its accessibility tree walked from the window, and the
// items Tab visits. The audit's rules hold for every screen, so a screen test only has to open the screen.
namespace accessibility_audit {

// One node of the accessibility tree.
struct Exposed {
    QQuickItem *item = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QAccessible::State state;
};

// Every node under the window's accessibility interface, depth first.
[[nodiscard]] QList<Exposed> exposedTree(QQuickWindow *window);

// True for a node that the user operates: a button, check box, radio button, switch, link, text field, combo box or a
// list item that acts when clicked; read-only text is none.
[[nodiscard]] bool isInteractive(const Exposed &node);

// What is wrong with the tree as a screen reader reads it: a name that says "undefined", an invisible item that is
// exposed, a screen or dialog without a name, an interactive control whose name is empty or differs from its visible
// text (its tooltip when it shows only an icon), a checkable control whose reported checked state is not its own. Empty
// when nothing is.
[[nodiscard]] QStringList treeFaults(const QList<Exposed> &tree);

// The items that hold the active focus as Tab is pressed until the focus comes back to where it started (at most
// `limit` presses), in order.
[[nodiscard]] QList<QQuickItem *> tabChain(QQuickWindow *window, int limit = 400);

// The enabled interactive controls of the tree that Tab never reaches (inside the popup that holds the focus, when one
// does); the rows of a tree are reached with the arrow keys once the tree has the focus, so only the tree itself must
// be in the chain.
[[nodiscard]] QStringList unreachable(const QList<Exposed> &tree, const QList<QQuickItem *> &chain);

// A short description of an item for a failure message: its QML type, objectName and accessible name.
[[nodiscard]] QString describe(const Exposed &node);

} // namespace accessibility_audit
