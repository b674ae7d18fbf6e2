#pragma once

#include "app/app_scope.h"
#include "models/connection_profile.h"
#include "models/settings_enums.h"
#include "support/temp_storage.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

// The real program's window offscreen with the workspace open: the QML module over a state container on temporary
// boxes, a store fed directly or through a real broker, and real clicks and keys on items found by objectName.
class WorkspaceFixture
{
public:
    // Runs before the state container starts, so it can store profiles and settings.
    using Prepare = std::function<void(StorageService &)>;

    explicit WorkspaceFixture(const Prepare &prepare = {});
    // A preparation that stores `profile` and the view mode the workspace opens in.
    [[nodiscard]] static Prepare storing(const ConnectionProfile &profile,
                                         Settings::ViewMode mode = Settings::ViewMode::tree);
    ~WorkspaceFixture();

    [[nodiscard]] AppScope &scope() { return *m_scope; }
    [[nodiscard]] StorageService &storage() { return *m_storage; }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] QQuickItem *currentScreen() const;

    // Makes `profileId` active (when given) and pushes the workspace, as the home screen does before connecting.
    void openWorkspace(const QString &profileId = {});
    // Clicks the profile card called `name` on the home screen: the workspace opens and the connection starts.
    void connectFromHome(const QString &name);

    // Delivers records to the store and flushes it at once.
    void deliver(const QString &topic, const QByteArray &payload, int qos = 0, bool retain = false,
                 bool outgoing = false);

    // Visible items called `name` anywhere in the window (screens, popups, the notice bar), in creation order.
    [[nodiscard]] QList<QQuickItem *> items(const QString &name, QObject *within = nullptr) const;
    // The first of them; fails the test when there is none.
    [[nodiscard]] QQuickItem *item(const QString &name, QObject *within = nullptr) const;
    // The tree rows in view, top to bottom.
    [[nodiscard]] QList<QQuickItem *> treeRows() const;
    // The tree row whose path is `path`, or null.
    [[nodiscard]] QQuickItem *treeRow(const QString &path) const;
    // The names of the tree rows in view, top to bottom.
    [[nodiscard]] QStringList treeNames() const;

    // Lets the entrances and transitions under way end (rows unrolling, cards sliding in, dialogs opening).
    static void settle();
    void click(QQuickItem *item);
    void click(const QString &name) { click(item(name)); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString &text);
    // Clicks into the field, selects all it holds and types `text` over it.
    void typeInto(QQuickItem *field, const QString &text);
    // Waits for the notice bar to show a text that starts with `prefix`; the text shown.
    [[nodiscard]] QString waitForNotice(const QString &prefix);
    // Evaluates `script` in the context of `scope` (an item of the window), for what no click reaches.
    QVariant evaluate(QObject *scope, const QString &script);

private:
    [[nodiscard]] QQuickItem *stack() const;

    TempStorage m_storage;
    std::unique_ptr<AppScope> m_scope;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};
