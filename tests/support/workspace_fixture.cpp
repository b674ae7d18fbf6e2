#include "support/workspace_fixture.h"

#include "support/quick_items.h"
#include "app/window_frame_pacer.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <algorithm>

WorkspaceFixture::Prepare WorkspaceFixture::storing(const ConnectionProfile &profile, Settings::ViewMode mode)
{
    return [profile, mode](StorageService &storage) {
        blockingWait(storage.saveProfile(profile));
        blockingWait(storage.setViewMode(Settings::enumName(mode)));
    };
}

WorkspaceFixture::WorkspaceFixture(const Prepare &prepare)
{
    if (prepare)
        prepare(*m_storage);
    BuildInfo buildInfo;
    buildInfo.version = QStringLiteral("1.0.0");
    buildInfo.buildNumber = QStringLiteral("1");
    m_scope = std::make_unique<AppScope>(m_storage.get(), buildInfo);
    AppScope::setQmlInstance(m_scope.get());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_window = showMainWindow(*m_engine, QSize(1400, 860));
    // As the program does: arrivals are applied at the window's next frame.
    m_scope->messages()->setFramePacer(new WindowFramePacer(*m_window, m_window));
    if (!QTest::qWaitFor([this] { return currentScreen() != nullptr; }))
        qFatal("the home screen did not appear");
}

WorkspaceFixture::~WorkspaceFixture()
{
    m_engine.reset();
    AppScope::setQmlInstance(nullptr);
    m_scope.reset();
}

QQuickItem *WorkspaceFixture::stack() const
{
    return navigationStackOf(m_window);
}

QQuickItem *WorkspaceFixture::currentScreen() const
{
    return currentScreenOf(m_window);
}

void WorkspaceFixture::openWorkspace(const QString &profileId)
{
    if (!profileId.isEmpty())
        blockingWait(m_scope->activeProfileId()->setId(profileId));
    evaluate(stack(), QStringLiteral("push(\"qrc:/Torvik/WorkspaceScreen.qml\", {}, StackView.Immediate)"));
    if (!QTest::qWaitFor([this] {
            QQuickItem *top = currentScreen();
            return top && top->objectName() == QLatin1String("workspaceScreen") && !stack()->property("busy").toBool();
        }))
        QTest::qFail("the workspace did not open", __FILE__, __LINE__);
}

void WorkspaceFixture::connectFromHome(const QString &name)
{
    QQuickItem *found = nullptr;
    QTest::qWaitFor([&] {
        for (QQuickItem *card : items(QStringLiteral("connectionCard"))) {
            if (card->property("profileName").toString() == name)
                found = card;
        }
        return found != nullptr;
    });
    QTest::qWait(300); // the card's entrance
    if (!found) {
        QTest::qFail(qPrintable(QStringLiteral("no profile card ") + name), __FILE__, __LINE__);
        return;
    }
    click(found);
    QTest::qWaitFor([this] {
        QQuickItem *top = currentScreen();
        return top && top->objectName() == QLatin1String("workspaceScreen") && !stack()->property("busy").toBool();
    });
}

void WorkspaceFixture::deliver(const QString &topic, const QByteArray &payload, int qos, bool retain, bool outgoing)
{
    auto record = std::make_shared<MqttMessageRecord>();
    record->topic = topic;
    record->payload = payload;
    record->qos = qos;
    record->retain = retain;
    record->time = QDateTime::currentDateTime();
    record->outgoing = outgoing;
    m_scope->messages()->onMessage(record);
    m_scope->messages()->flush();
}

QList<QQuickItem *> WorkspaceFixture::items(const QString &name, QObject *within) const
{
    QList<QQuickItem *> found = itemsUnder(within ? within : m_window->contentItem(), name);
    found.removeIf([](const QQuickItem *item) { return !isShown(item); });
    return found;
}

QQuickItem *WorkspaceFixture::item(const QString &name, QObject *within) const
{
    const QList<QQuickItem *> found = items(name, within);
    if (found.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("no visible item named ") + name), __FILE__, __LINE__);
        return nullptr;
    }
    return found.constFirst();
}

void WorkspaceFixture::settle()
{
    QTest::qWait(250);
}

QList<QQuickItem *> WorkspaceFixture::treeRows() const
{
    QList<QQuickItem *> rows = items(QStringLiteral("treeRow"));
    // Rows leaving the view may linger a moment: keep those inside the list's area, top to bottom.
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return rows;
}

QQuickItem *WorkspaceFixture::treeRow(const QString &path) const
{
    for (QQuickItem *row : treeRows()) {
        const auto *entry = row->property("row").value<QObject *>();
        if (entry && entry->property("path").toString() == path)
            return row;
    }
    return nullptr;
}

QStringList WorkspaceFixture::treeNames() const
{
    QStringList names;
    for (QQuickItem *row : treeRows())
        names.append(row->property("row").value<QObject *>()->property("name").toString());
    return names;
}

void WorkspaceFixture::click(QQuickItem *item)
{
    if (!item)
        return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void WorkspaceFixture::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, key, modifiers);
}

void WorkspaceFixture::type(const QString &text)
{
    for (const QChar ch : text)
        QTest::keyClick(m_window, ch.toLatin1());
}

void WorkspaceFixture::typeInto(QQuickItem *field, const QString &text)
{
    click(field);
    QTest::keySequence(m_window, QKeySequence::SelectAll);
    QTest::keyClick(m_window, Qt::Key_Delete);
    type(text);
}

QString WorkspaceFixture::waitForNotice(const QString &prefix)
{
    QString shownText;
    QTest::qWaitFor(
        [&] {
            const QList<QQuickItem *> notices = items(QStringLiteral("noticeText"));
            shownText = notices.isEmpty() ? QString() : notices.constFirst()->property("text").toString();
            return shownText.startsWith(prefix);
        },
        10000);
    return shownText;
}

QVariant WorkspaceFixture::evaluate(QObject *scope, const QString &script)
{
    QQmlExpression expression(qmlContext(scope), scope, script);
    const QVariant result = expression.evaluate();
    if (expression.hasError())
        QTest::qFail(qPrintable(expression.error().toString()), __FILE__, __LINE__);
    return result;
}
