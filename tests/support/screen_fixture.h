#pragma once

#include "app/app_scope.h"
#include "support/temp_storage.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

// Build information with a version, a build number and, unless told otherwise, a build time.
[[nodiscard]] BuildInfo testBuildInfo(bool withBuildTime = true);

// The real program's window offscreen: the QML module loaded over a state container on temporary boxes, driven by real
// clicks and key presses on items found by objectName.
class ScreenFixture
{
public:
    // Runs before the state container starts, so it can store profiles and settings.
    using Prepare = std::function<void(StorageService &)>;

    explicit ScreenFixture(const Prepare &prepare = {}, std::optional<BuildInfo> buildInfo = testBuildInfo());
    ~ScreenFixture();

    [[nodiscard]] AppScope &scope() { return *m_scope; }
    [[nodiscard]] StorageService &storage() { return *m_storage; }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    // The screen on top of the navigation stack.
    [[nodiscard]] QQuickItem *currentScreen() const;
    [[nodiscard]] int stackDepth() const;

    // The visible item called `name` under `within` (the current screen when null); fails the test when there is none.
    [[nodiscard]] QQuickItem *item(const QString &name, QObject *within = nullptr) const;
    [[nodiscard]] QList<QQuickItem *> items(const QString &name, QObject *within = nullptr) const;

    void click(QQuickItem *item);
    void click(const QString &name) { click(item(name)); }
    // Clicks the field, selects what it holds and types `text` (Latin-1; "\n" presses Return) over it.
    void typeInto(const QString &fieldName, const QString &text);
    void key(Qt::Key key);
    // Opens the drop-down called `comboName` and clicks its choice showing `text`.
    void choose(const QString &comboName, const QString &text);
    // Waits for the window's notice bar to show a text starting with `prefix`; the text shown.
    [[nodiscard]] QString waitForNotice(const QString &prefix);

    // The texts of every visible Label, Text and control under the current screen (and open popups).
    [[nodiscard]] QStringList visibleTexts() const;
    // Waits until the navigation stack is idle on a screen with this objectName.
    [[nodiscard]] bool waitForScreen(const QString &objectName) const;

private:
    [[nodiscard]] QQuickItem *stack() const;

    TempStorage m_storage;
    std::unique_ptr<AppScope> m_scope;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};
