#include "support/screen_fixture.h"

#include "support/quick_items.h"

#include <QQmlProperty>
#include <algorithm>

ScreenFixture::ScreenFixture(const Prepare &prepare, std::optional<BuildInfo> buildInfo)
{
    if (prepare)
        prepare(m_storage);
    m_scope = std::make_unique<AppScope>(m_storage.get(), std::move(buildInfo));
    AppScope::setQmlInstance(m_scope.get());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_window = showMainWindow(*m_engine, QSize(1280, 800));
    if (!waitForScreen(QStringLiteral("connectionsHomeScreen")))
        qFatal("the home screen did not appear");
}

ScreenFixture::~ScreenFixture()
{
    m_engine.reset();
    AppScope::setQmlInstance(nullptr);
    m_scope.reset();
}

BuildInfo testBuildInfo(bool withBuildTime)
{
    BuildInfo info;
    info.version = QStringLiteral("1.2.3");
    info.buildNumber = QStringLiteral("42");
    if (withBuildTime)
        info.buildTime = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 2), Qt::LocalTime);
    return info;
}

QQuickItem *ScreenFixture::stack() const
{
    return navigationStackOf(m_window);
}

QQuickItem *ScreenFixture::currentScreen() const
{
    return currentScreenOf(m_window);
}

int ScreenFixture::stackDepth() const
{
    QQuickItem *stack = this->stack();
    return stack ? stack->property("depth").toInt() : 0;
}

QList<QQuickItem *> ScreenFixture::items(const QString &name, QObject *within) const
{
    // Without `within`: the current screen, then the window's overlay (dialogs) and the notice bar.
    QList<QQuickItem *> found;
    const QList<QQuickItem *> candidates = within
        ? itemsUnder(within, name)
        : itemsUnder(currentScreen(), name) + itemsUnder(m_window->contentItem(), name);
    for (QQuickItem *item : candidates) {
        if (isShown(item) && !found.contains(item))
            found.append(item);
    }
    return found;
}

QQuickItem *ScreenFixture::item(const QString &name, QObject *within) const
{
    // Items may still be fading in or be created a frame later.
    QList<QQuickItem *> found;
    QTest::qWaitFor([&] {
        found = items(name, within);
        return !found.isEmpty();
    });
    if (found.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("no visible item named ") + name), __FILE__, __LINE__);
        return nullptr;
    }
    return found.constFirst();
}

namespace {

// Scrolls the nearest scrolling view around `item` so that the item is inside it.
void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable"))
            continue;
        auto *content = qvariant_cast<QQuickItem *>(at->property("contentItem"));
        const double top = item->mapToItem(content, QPointF(0, 0)).y();
        const double shownFrom = at->property("contentY").toDouble();
        if (top < shownFrom || top + item->height() > shownFrom + at->height()) {
            const double last = std::max(0.0, at->property("contentHeight").toDouble() - at->height());
            at->setProperty("contentY", std::clamp(top - at->height() / 3, 0.0, last));
        }
        return;
    }
}

} // namespace

void ScreenFixture::click(QQuickItem *item)
{
    if (!item)
        return;
    scrollIntoView(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void ScreenFixture::typeInto(const QString &fieldName, const QString &text)
{
    QQuickItem *field = item(fieldName);
    click(field);
    QTest::keySequence(m_window, QKeySequence::SelectAll);
    if (text.isEmpty())
        QTest::keyClick(m_window, Qt::Key_Delete);
    else
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\n'))
                QTest::keyClick(m_window, Qt::Key_Return);
            else
                QTest::keyClick(m_window, ch.toLatin1());
        }
}

void ScreenFixture::key(Qt::Key key)
{
    QTest::keyClick(m_window, key);
}

void ScreenFixture::choose(const QString &comboName, const QString &text)
{
    click(item(comboName));
    QQuickItem *choice = nullptr;
    QTest::qWaitFor([&] {
        for (QQuickItem *candidate : itemsUnder(m_window->contentItem(), {})) {
            if (candidate->inherits("QQuickAbstractButton") && candidate->property("text").toString() == text
                && isShown(candidate))
                choice = candidate;
        }
        return choice != nullptr;
    });
    if (!choice) {
        QTest::qFail(qPrintable(QStringLiteral("no choice ") + text), __FILE__, __LINE__);
        return;
    }
    QTest::qWait(300); // the drop-down's opening transition
    click(choice);
    QTest::qWait(300); // and its closing one
}

QString ScreenFixture::waitForNotice(const QString &part)
{
    QString shownText;
    QTest::qWaitFor(
        [&] {
            const QList<QQuickItem *> notices = items(QStringLiteral("noticeText"));
            shownText = notices.isEmpty() ? QString() : notices.constFirst()->property("text").toString();
            return shownText.contains(part);
        },
        20000);
    return shownText;
}

QStringList ScreenFixture::visibleTexts() const
{
    QStringList texts;
    for (QQuickItem *item : itemsUnder(m_window->contentItem(), {})) {
        if (!isShown(item))
            continue;
        const bool textual
            = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        if (textual) {
            const QString text = item->property("text").toString();
            if (!text.isEmpty())
                texts.append(text);
        }
        // Placeholders and the tooltips of icon buttons are texts too.
        for (const char *property : {"placeholderText", "tip"}) {
            const QString text = item->property(property).toString();
            if (!text.isEmpty())
                texts.append(text);
        }
    }
    return texts;
}

bool ScreenFixture::waitForScreen(const QString &objectName) const
{
    return QTest::qWaitFor([&] {
        QQuickItem *top = currentScreen();
        return top && top->objectName() == objectName && !stack()->property("busy").toBool();
    });
}
