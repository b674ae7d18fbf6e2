// Renders the workspace of the real program offscreen with live sample data, as the topic tree and as the message
// panels, in the light and the dark theme, English and Russian, to PNG files in the folder given as the argument.
#include "support/workspace_fixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

ConnectionProfile sampleProfile()
{
    ConnectionProfile profile = ConnectionProfile::blank();
    profile.name = QStringLiteral("Home broker");
    profile.host = QStringLiteral("192.168.1.20");
    profile.subscriptions = std::make_shared<const QList<Subscription>>(QList<Subscription>{{QStringLiteral("#"), 1}});
    return profile;
}

void deliverSamples(WorkspaceFixture &ui)
{
    ui.deliver(QStringLiteral("home/kitchen/temperature"), "21.5", 1, true);
    ui.deliver(QStringLiteral("home/kitchen/humidity"), R"({"value":40,"unit":"%"})");
    ui.deliver(QStringLiteral("home/hall/light"), "on", 2, true);
    ui.deliver(QStringLiteral("garden/pump/status"), "running\nsince 06:00");
    ui.deliver(QStringLiteral("cmd/pump"), "start", 1, false, true);
    ui.deliver(QStringLiteral("home/kitchen/humidity"), R"({"value":41,"unit":"%"})");
}

bool save(WorkspaceFixture &ui, const QString &path)
{
    WorkspaceFixture::settle();
    if (!ui.grab(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const ConnectionProfile profile = sampleProfile();

    bool ok = true;
    for (const QString theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const QString language : {QStringLiteral("en"), QStringLiteral("ru")}) {
            const QString suffix
                = QLatin1Char('-') + theme + (language == QLatin1String("en") ? QString() : QStringLiteral("-ru"));
            WorkspaceFixture ui([&](StorageService &storage) {
                blockingWait(storage.saveProfile(profile));
                blockingWait(storage.setThemeMode(theme));
                blockingWait(storage.setLocale(language));
                blockingWait(storage.setViewMode(QStringLiteral("tree")));
                blockingWait(storage.setDisplayFormat(QStringLiteral("json")));
            });
            ui.openWorkspace(profile.id);
            emit ui.scope().mqttService()->stateChanged(MqttConnState::connected);
            deliverSamples(ui);

            // The tree with the kitchen open and its humidity selected.
            for (const QString path : {QStringLiteral("home"), QStringLiteral("home/kitchen"),
                                       QStringLiteral("home/kitchen/humidity")}) {
                QTest::qWaitFor([&] { return ui.treeRow(path) != nullptr; });
                ui.click(ui.treeRow(path));
                WorkspaceFixture::settle();
            }
            ok &= save(ui, out.filePath(QStringLiteral("workspace-tree") + suffix + QStringLiteral(".png")));

            ui.click(QStringLiteral("viewModeButton"));
            QTest::qWaitFor([&] { return !ui.items(QStringLiteral("messagePanel")).isEmpty(); });
            ok &= save(ui, out.filePath(QStringLiteral("workspace-panels") + suffix + QStringLiteral(".png")));
        }
    }
    return ok ? 0 : 1;
}
