#pragma once

#include <QColor>
#include <QList>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>

// What the window fixtures share: loading the program's main window and finding its items as a test sees them.

// Loads the main QML file into `engine` and shows its window at `size`, waiting until it is exposed; aborts the
// test program when there is no window.
[[nodiscard]] QQuickWindow *showMainWindow(QQmlApplicationEngine &engine, QSize size);

// Every item under `root` called `name` (every item when `name` is empty), along both the visual tree and the
// object tree (popups, delegates).
[[nodiscard]] QList<QQuickItem *> itemsUnder(QObject *root, const QString &name);

// The animations and timers running under `root` (animations, animators, behaviours' and transitions' animations,
// timers; along both the visual tree and the object tree), each as its type and the object name of the nearest named
// object above it; empty once everything under `root` has settled.
[[nodiscard]] QStringList runningAnimationsUnder(QObject *root);

// True when the item and all its ancestors are visible and not fully transparent.
[[nodiscard]] bool isShown(const QQuickItem *item);

// The screen on top of the window's navigation stack, or null.
[[nodiscard]] QQuickItem *currentScreenOf(QQuickWindow *window);
// The window's navigation stack, or null.
[[nodiscard]] QQuickItem *navigationStackOf(QQuickWindow *window);

// The text an item shows (its `text` property), or nothing for no item.
[[nodiscard]] QString textOf(const QQuickItem *item);

// The colour an item paints with (its `color` property), or an invalid colour for no item.
[[nodiscard]] QColor colorOf(const QObject *item);
// The border colour of a rectangle, or an invalid colour for no item.
[[nodiscard]] QColor borderColorOf(const QQuickItem *rectangle);
// The colour of a control's background item and of its content item (the label or icon).
[[nodiscard]] std::pair<QColor, QColor> controlColorsOf(const QQuickItem *control);
