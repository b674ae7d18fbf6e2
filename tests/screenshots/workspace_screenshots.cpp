// Renders the workspace of the real program offscreen while it shows the demo publisher's live traffic, as the topic
// tree, as the tree under a search and as the message panels, in the light and the dark theme, English and Russian, to
// PNG files in the folder given as the argument. The broker's port comes from TORVIK_TEST_MQTT_TCP_PORT
// (scripts/screenshots starts the broker and the demo publisher).
#include "screenshot_output.h"
#include "support/workspace_fixture.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

ConnectionProfile demoProfile(int port)
{
    ConnectionProfile profile = ConnectionProfile::blank();
    profile.name = QStringLiteral("Demo broker");
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = port;
    profile.subscriptions
        = std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("demo/#"), 0}});
    return profile;
}

// The rows opened, top to bottom, down to the reading that ends selected.
const QStringList kOpenedPath = {
    QStringLiteral("demo"),
    QStringLiteral("demo/harbour"),
    QStringLiteral("demo/harbour/building-1"),
    QStringLiteral("demo/harbour/building-1/floor-2"),
    QStringLiteral("demo/harbour/building-1/floor-2/room-201"),
    QStringLiteral("demo/harbour/building-1/floor-2/room-201/temperature"),
};

// Matches one reading of the same room in each site.
const QString kSearch = QStringLiteral("building-1/floor-2/room-201/temp");

bool save(WorkspaceFixture &ui, const QString &path)
{
    WorkspaceFixture::settle();
    return saveWindowPicture(ui.window(), path);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const std::optional<QDir> folder = screenshotFolder(argc, argv);
    if (!folder)
        return 2;
    const QDir &out = *folder;
    const int port = qEnvironmentVariableIntValue("TORVIK_TEST_MQTT_TCP_PORT");
    if (port <= 0) {
        std::fprintf(stderr, "TORVIK_TEST_MQTT_TCP_PORT must name the port of a broker with demo traffic\n");
        return 2;
    }
    const ConnectionProfile profile = demoProfile(port);

    bool ok = true;
    for (const QString theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const QString language : {QStringLiteral("en"), QStringLiteral("ru")}) {
            const QString suffix = screenshotSuffix(theme, language);
            WorkspaceFixture ui([&](StorageService &storage) {
                blockingWait(storage.saveProfile(profile));
                blockingWait(storage.setThemeMode(theme));
                blockingWait(storage.setLocale(language));
                blockingWait(storage.setViewMode(QStringLiteral("tree")));
                blockingWait(storage.setDisplayFormat(QStringLiteral("json")));
            });
            ui.connectFromHome(profile.name);
            // A few seconds of traffic, so that the tree holds every site and its counters have moved.
            QTest::qWait(4000);
            for (const QString &path : kOpenedPath) {
                if (!QTest::qWaitFor([&] { return ui.treeRow(path) != nullptr; })) {
                    std::fprintf(stderr, "no tree row %s: is the demo publisher running?\n", qPrintable(path));
                    return 1;
                }
                ui.click(ui.treeRow(path));
                WorkspaceFixture::settle();
            }
            ok &= save(ui, out.filePath(QStringLiteral("workspace-tree") + suffix + QStringLiteral(".png")));

            // A search with its hits: the way to every matching reading opens, in every site.
            ui.typeInto(ui.item(QStringLiteral("searchField")), kSearch);
            ok &= save(ui, out.filePath(QStringLiteral("workspace-search") + suffix + QStringLiteral(".png")));
            ui.typeInto(ui.item(QStringLiteral("searchField")), QString());

            ui.click(QStringLiteral("viewModeButton"));
            QTest::qWaitFor([&] { return !ui.items(QStringLiteral("messagePanel")).isEmpty(); });
            ok &= save(ui, out.filePath(QStringLiteral("workspace-panels") + suffix + QStringLiteral(".png")));
        }
    }
    return ok ? 0 : 1;
}
