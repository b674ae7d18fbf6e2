#pragma once

#include <QAccessible>
#include <QObject>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// Keeps hidden items out of the accessibility tree. Qt Quick exposes every accessible item whatever its visibility
// (only marked invisible), so a screen below the one on top, a closed card or a notice that went away is still read,
// with whatever names its bindings left; and marking an item ignored does not hide its children. While assistive
// technology is active, this marks every accessible item that is hidden, by itself or by an ancestor, as ignored, and
// clears the mark once the item shows again. It watches the items of every window as they come and go; one instance
// serves the whole program.
class HiddenItemFilter : public QObject, public QAccessible::ActivationObserver
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit HiddenItemFilter(QObject *parent = nullptr);
    ~HiddenItemFilter() override;

    void accessibilityActiveChanged(bool active) override;

private:
    // Watches every window's items and looks again at those already watched, once the controls have made their
    // accessibility objects.
    void watchWindowsSoon();
    // Watches `item` and those of its descendants not watched yet.
    void watch(QQuickItem *item);
    // Marks or unmarks `item` by its visibility now.
    void consider(QQuickItem *item);

    QSet<QQuickItem *> m_watched;
    // The items this filter marked ignored.
    QSet<QQuickItem *> m_ignored;
};
