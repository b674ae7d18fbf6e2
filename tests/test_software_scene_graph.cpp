// The screens drawn by the software scene graph, which leaves out what the style raises with a shader effect (and,
// with the effect, the surface it raises): switch handles, drop-down boxes, the question dialog and its buttons
// are drawn all the same.
#include "models/connection_profile.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "utils/blocking_wait.h"

#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// The colour the window shows at a point of an item (in the item's own coordinates).
QRgb drawnAt(const ScreenFixture &ui, const QQuickItem *item, QPointF point)
{
    const QImage frame = ui.window()->grabWindow();
    return frame.pixel((item->mapToScene(point) * frame.devicePixelRatio()).toPoint());
}

// Whether the window shows an item's own colour at a point: within a few steps, for the soft overlays (a focused
// button's ripple) that the style lays over a surface.
bool showsOwnColour(const ScreenFixture &ui, const QQuickItem *item, QPointF point)
{
    const QRgb drawn = drawnAt(ui, item, point);
    const QRgb own = colorOf(item).rgb();
    return std::abs(qRed(drawn) - qRed(own)) <= 6 && std::abs(qGreen(drawn) - qGreen(own)) <= 6
        && std::abs(qBlue(drawn) - qBlue(own)) <= 6;
}

QQuickItem *itemProperty(const QObject *object, const char *name)
{
    return object ? object->property(name).value<QQuickItem *>() : nullptr;
}

} // namespace

class SoftwareSceneGraphTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void settingsControlsAreDrawn()
    {
        ScreenFixture ui;
        QCOMPARE(ui.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        ui.click(QStringLiteral("settingsButton"));
        QVERIFY(ui.waitForScreen(QStringLiteral("settingsScreen")));
        for (const char *name : {"saveWindowPosSwitch", "saveWindowSizeSwitch"}) {
            QQuickItem *handle = itemProperty(itemProperty(ui.item(QLatin1String(name)), "indicator"), "handle");
            QVERIFY(handle);
            const QPointF centre(handle->width() / 2, handle->height() / 2);
            QTRY_VERIFY(showsOwnColour(ui, handle, centre));
        }
        QQuickItem *box = itemProperty(ui.item(QStringLiteral("themeChoiceBox")), "background");
        QVERIFY(box);
        QTRY_VERIFY(showsOwnColour(ui, box, QPointF(4, box->height() / 2)));
    }

    void questionDialogIsDrawn()
    {
        ScreenFixture ui([](TempStorage &storage) {
            blockingWait(storage->saveProfile(ConnectionProfile::blank().copyWith({.name = QStringLiteral("Doomed")})));
        });
        ui.click(QStringLiteral("deleteButton"));
        QTRY_VERIFY(!ui.items(QStringLiteral("confirmYes")).isEmpty());
        auto *dialog = ui.currentScreen()->findChild<QObject *>(QStringLiteral("confirmDialog"));
        QQuickItem *surface = itemProperty(dialog, "background");
        QQuickItem *confirm = itemProperty(ui.item(QStringLiteral("confirmYes")), "background");
        QVERIFY(surface && confirm);
        // Once the opening transition has ended, the surface and the confirm button show their own colours.
        QTRY_VERIFY(showsOwnColour(ui, surface, QPointF(6, surface->height() / 2)));
        QTRY_VERIFY(showsOwnColour(ui, confirm, QPointF(4, confirm->height() / 2)));
    }
};

QTEST_MAIN(SoftwareSceneGraphTest)
#include "test_software_scene_graph.moc"
