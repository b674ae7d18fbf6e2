// Renders the home screen, the connection editor and the settings screen of the real program offscreen, in the light
// and the dark theme, English and Russian, to PNG files in the folder given as the argument; then the edge cases:
// the editor with a filter too long for its chip, the delete question over the dark theme and the dark theme's
// colour swatches close up.
#include "screenshot_output.h"
#include "support/screen_fixture.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

ConnectionProfile sampleProfile(const QString &name, const QString &host, int port, MqttProtocol protocol, bool tls,
    bool websocket, QList<Subscription> subscriptions)
{
    return ConnectionProfile::blank().copyWith({
        .name = name,
        .host = host,
        .port = port,
        .useTls = tls,
        .useWebsocket = websocket,
        .protocol = protocol,
        .subscriptions = std::make_shared<const QList<Subscription>>(std::move(subscriptions)),
    });
}

void storeSamples(StorageService &storage, const QString &theme, const QString &language)
{
    blockingWait(storage.setThemeMode(theme));
    blockingWait(storage.setLocale(language));
    blockingWait(storage.saveProfile(sampleProfile(QStringLiteral("Local broker"), QStringLiteral("localhost"), 1883,
        MqttProtocol::v311, false, false, {{QStringLiteral("sensors/#"), 0}})));
    blockingWait(storage.saveProfile(sampleProfile(QStringLiteral("Plant floor"), QStringLiteral("mqtt.plant.internal"),
        8883, MqttProtocol::v50, true, false,
        {{QStringLiteral("line1/+/temperature"), 1}, {QStringLiteral("line2/#"), 0}, {QStringLiteral("alarms"), 2}})));
    blockingWait(storage.saveProfile(sampleProfile(
        QStringLiteral("Home automation"), QStringLiteral("192.168.1.20"), 9001, MqttProtocol::v50, true, true, {})));
}

bool save(ScreenFixture &ui, const QString &path, const QRect &crop = {})
{
    // Let entrances and the theme's cross-fade settle.
    QTest::qWait(600);
    return saveWindowPicture(ui.window(), path, crop);
}

// Opens the editor from the card of the profile called `name`.
bool openEditorOf(ScreenFixture &ui, const QString &name)
{
    QTest::qWait(600); // the cards' entrance
    for (QQuickItem *card : ui.items(QStringLiteral("connectionCard")))
        if (ui.item(QStringLiteral("cardName"), card)->property("text").toString() == name)
            ui.click(ui.item(QStringLiteral("editButton"), card));
    return ui.waitForScreen(QStringLiteral("connectionEditScreen"))
        && QTest::qWaitFor([&] { return ui.currentScreen()->property("loaded").toBool(); });
}

// The pictures of the edges, English only.
bool saveEdgeCases(const QDir &out)
{
    bool ok = true;
    {
        ScreenFixture ui([](TempStorage &storage) {
            storeSamples(*storage, QStringLiteral("light"), QStringLiteral("en"));
            blockingWait(storage->saveProfile(sampleProfile(QStringLiteral("Long filter"), QStringLiteral("localhost"),
                1883, MqttProtocol::v311, false, false,
                {{QStringLiteral("factory/building-7/line-3/cell-12/robot-arm-4/joint-2/sensors/temperature/celsius/"
                                 "raw/with/a/filter/much/too/long/for/one/line/#"),
                     1},
                    {QStringLiteral("alarms"), 2}})));
        }, loadBuildInfo());
        ok &= openEditorOf(ui, QStringLiteral("Long filter"));
        ui.window()->resize(1280, 1480);
        ok &= save(ui, out.filePath(QStringLiteral("editor-long-subscription-light.png")));
    }
    {
        ScreenFixture ui(
            [](TempStorage &storage) { storeSamples(*storage, QStringLiteral("dark"), QStringLiteral("en")); },
            loadBuildInfo());
        QTest::qWait(600);
        ui.click(ui.items(QStringLiteral("deleteButton")).value(1));
        ok &= save(ui, out.filePath(QStringLiteral("home-delete-dialog-dark.png")));
    }
    {
        ScreenFixture ui(
            [](TempStorage &storage) { storeSamples(*storage, QStringLiteral("dark"), QStringLiteral("en")); },
            loadBuildInfo());
        // White as the flash background: its ring against the dark page and its white disc.
        ui.click(QStringLiteral("settingsButton"));
        ok &= ui.waitForScreen(QStringLiteral("settingsScreen"));
        ui.click(QStringLiteral("flashBg_7"));
        QTest::mouseMove(ui.window(), QPoint(1, 1)); // no tooltip over the swatches
        QQuickItem *first = ui.item(QStringLiteral("flashColor_0"));
        QQuickItem *last = ui.item(QStringLiteral("flashBg_7"));
        const QRectF swatches = first->mapRectToScene(QRectF(QPointF(), first->size()))
            | last->mapRectToScene(QRectF(QPointF(), last->size()));
        ok &= save(ui, out.filePath(QStringLiteral("settings-swatches-dark.png")),
            swatches.adjusted(-16, -48, 16, 16).toAlignedRect());
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const std::optional<QDir> folder = screenshotFolder(argc, argv);
    if (!folder)
        return 2;
    const QDir &out = *folder;

    bool ok = true;
    for (const QString theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const QString language : {QStringLiteral("en"), QStringLiteral("ru")}) {
            const QString suffix = screenshotSuffix(theme, language);
            ScreenFixture ui([&](TempStorage &storage) { storeSamples(*storage, theme, language); }, loadBuildInfo());
            ok &= save(ui, out.filePath(QStringLiteral("home") + suffix + QStringLiteral(".png")));

            // The editor of the profile with subscriptions, tall enough to show the whole form.
            ui.click(ui.items(QStringLiteral("editButton")).value(2));
            ok &= ui.waitForScreen(QStringLiteral("connectionEditScreen"));
            QTest::qWaitFor([&] { return ui.currentScreen()->property("loaded").toBool(); });
            ui.window()->resize(1280, 1480);
            ok &= save(ui, out.filePath(QStringLiteral("editor") + suffix + QStringLiteral(".png")));
            ui.window()->resize(1280, 800);
            ui.click(QStringLiteral("backButton"));
            ok &= ui.waitForScreen(QStringLiteral("connectionsHomeScreen"));

            ui.click(QStringLiteral("settingsButton"));
            ok &= ui.waitForScreen(QStringLiteral("settingsScreen"));
            ok &= save(ui, out.filePath(QStringLiteral("settings") + suffix + QStringLiteral(".png")));
        }
    }
    ok &= saveEdgeCases(out);
    return ok ? 0 : 1;
}
