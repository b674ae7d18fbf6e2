#include "support/quick_items.h"

#include <QSet>
#include <QTest>

QQuickWindow *showMainWindow(QQmlApplicationEngine &engine, QSize size)
{
    engine.load(QUrl(QStringLiteral("qrc:/Torvik/Main.qml")));
    QQuickWindow *window = nullptr;
    if (!engine.rootObjects().isEmpty())
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        qFatal("the main window was not created");
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the main window was not exposed");
    return window;
}

namespace {

void collect(QObject *root, const QString &name, QList<QQuickItem *> &out, QSet<QObject *> &seen)
{
    if (!root || seen.contains(root))
        return;
    seen.insert(root);
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        if (name.isEmpty() || item->objectName() == name)
            out.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, out, seen);
    }
    for (QObject *child : root->children())
        collect(child, name, out, seen);
}

void collectRunning(QObject *root, const QString &owner, QStringList &out, QSet<QObject *> &seen)
{
    if (!root || seen.contains(root))
        return;
    seen.insert(root);
    const QString named = root->objectName().isEmpty() ? owner : root->objectName();
    if ((root->inherits("QQuickAbstractAnimation") || root->inherits("QQmlTimer")) && root->property("running").toBool())
        out.append(QStringLiteral("%1 in %2").arg(QString::fromLatin1(root->metaObject()->className()), named));
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            collectRunning(child, named, out, seen);
    for (QObject *child : root->children())
        collectRunning(child, named, out, seen);
}

} // namespace

QStringList runningAnimationsUnder(QObject *root)
{
    QStringList found;
    QSet<QObject *> seen;
    collectRunning(root, QString(), found, seen);
    return found;
}

QList<QQuickItem *> itemsUnder(QObject *root, const QString &name)
{
    QList<QQuickItem *> found;
    QSet<QObject *> seen;
    collect(root, name, found, seen);
    return found;
}

bool isShown(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return true;
}

QQuickItem *navigationStackOf(QQuickWindow *window)
{
    return window ? itemsUnder(window->contentItem(), QStringLiteral("navigationStack")).value(0) : nullptr;
}

QQuickItem *currentScreenOf(QQuickWindow *window)
{
    QQuickItem *stack = navigationStackOf(window);
    return stack ? qvariant_cast<QQuickItem *>(stack->property("currentItem")) : nullptr;
}

QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

QColor colorOf(const QObject *item)
{
    return item ? item->property("color").value<QColor>() : QColor();
}

QColor borderColorOf(const QQuickItem *rectangle)
{
    const auto *border = rectangle ? rectangle->property("border").value<QObject *>() : nullptr;
    return colorOf(border);
}

std::pair<QColor, QColor> controlColorsOf(const QQuickItem *control)
{
    if (!control)
        return {};
    return {colorOf(control->property("background").value<QQuickItem *>()),
            colorOf(control->property("contentItem").value<QQuickItem *>())};
}
