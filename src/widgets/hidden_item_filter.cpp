#include "widgets/hidden_item_filter.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

namespace {

const HiddenItemFilter *s_filter = nullptr;

// The item's Accessible attached object: Qt Quick makes one for every item that assistive technology sees.
QObject *accessibleOf(const QQuickItem *item)
{
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

} // namespace

HiddenItemFilter::HiddenItemFilter(QObject *parent)
    : QObject(parent)
{
    if (s_filter)
        return; // the first instance serves the program
    s_filter = this;
    QAccessible::installActivationObserver(this);
    if (QAccessible::isActive())
        watchWindowsSoon();
}

HiddenItemFilter::~HiddenItemFilter()
{
    if (s_filter != this)
        return;
    QAccessible::removeActivationObserver(this);
    s_filter = nullptr;
}

void HiddenItemFilter::accessibilityActiveChanged(bool active)
{
    if (active)
        watchWindowsSoon();
}

void HiddenItemFilter::watchWindowsSoon()
{
    QTimer::singleShot(0, this, [this] {
        // Items watched before may have become accessible only now.
        for (QQuickItem *item : std::as_const(m_watched))
            consider(item);
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (auto *quick = qobject_cast<QQuickWindow *>(window))
                watch(quick->contentItem());
        }
    });
}

void HiddenItemFilter::watch(QQuickItem *item)
{
    if (!m_watched.contains(item)) {
        m_watched.insert(item);
        // New children are looked at once they are complete: a control makes its accessibility object then.
        connect(item, &QQuickItem::childrenChanged, this, [this, item = QPointer<QQuickItem>(item)] {
            QTimer::singleShot(0, this, [this, item] {
                if (item)
                    watch(item);
            });
        });
        connect(item, &QQuickItem::visibleChanged, this, [this, item] { consider(item); });
        connect(item, &QObject::destroyed, this, [this, item] {
            m_watched.remove(item);
            m_ignored.remove(item);
        });
        consider(item);
    }
    for (QQuickItem *child : item->childItems()) {
        if (!m_watched.contains(child))
            watch(child);
    }
}

void HiddenItemFilter::consider(QQuickItem *item)
{
    QObject *accessible = accessibleOf(item);
    if (!accessible)
        return;
    const bool hidden = !item->isVisible();
    if (hidden && !m_ignored.contains(item)) {
        if (accessible->property("ignored").toBool())
            return; // ignored by its own choice
        accessible->setProperty("ignored", true);
        m_ignored.insert(item);
    } else if (!hidden && m_ignored.contains(item)) {
        m_ignored.remove(item);
        accessible->setProperty("ignored", false);
    }
}
