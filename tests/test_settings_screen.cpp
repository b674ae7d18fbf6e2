// The settings screen in the real program's window: every change applies at once.
#include "app/theme_colors.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QQmlExtensionPlugin>
#include <cmath>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

bool openSettings(ScreenFixture &ui)
{
    ui.click(QStringLiteral("settingsButton"));
    return ui.waitForScreen(QStringLiteral("settingsScreen"));
}

} // namespace

class SettingsScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void darkRestylesAtOnce()
    {
        ScreenFixture ui([](TempStorage &storage) { blockingWait(storage->setThemeMode(QStringLiteral("light"))); });
        QVERIFY(openSettings(ui));
        QVERIFY(!ui.scope().colors()->dark());

        ui.choose(QStringLiteral("themeChoiceBox"), QStringLiteral("Dark"));
        QVERIFY(ui.scope().colors()->dark());
        QCOMPARE(ui.storage().themeMode(), std::optional(QStringLiteral("dark")));
        QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("settingsScreen"));
        // The cross-fade ends on the dark page background.
        QTRY_COMPARE(ui.scope().colors()->background(), QColor(0xFF060F26));
    }

    void russianRetextsThisScreenAtOnceAndSystemForgetsIt()
    {
        ScreenFixture ui([](TempStorage &storage) { blockingWait(storage->setLocale(QStringLiteral("en"))); });
        QVERIFY(openSettings(ui));
        ui.choose(QStringLiteral("languageChoiceBox"), QStringLiteral("Русский"));
        QCOMPARE(textOf(ui.item(QStringLiteral("settingsTitle"))), QStringLiteral("Настройки"));

        const QStringList texts = ui.visibleTexts();
        for (const char *english : {"Settings", "Theme", "Language", "View mode", "Tree", "Flash on new message",
                 "Normal", "Flash color", "Flash background", "Remember window position", "Remember window size",
                 "Tree font size", "Back", "TORVIK MQTT Client — cross-platform client for MQTT 3.1.1 and 5.0."})
            QVERIFY2(!texts.contains(QLatin1String(english)), english);
        for (const char *russian : {"Тема", "Язык", "Режим отображения", "Дерево", "Обычная", "Цвет вспышки",
                 "Фон вспышки", "Запоминать позицию окна", "Размер шрифта дерева", "Русский"})
            QVERIFY2(texts.contains(QString::fromUtf8(russian)), russian);

        ui.choose(QStringLiteral("languageChoiceBox"), QStringLiteral("Системная"));
        QCOMPARE(ui.storage().locale(), std::nullopt);
    }

    void offSwatchIsSelectedWithoutBackgroundColour()
    {
        ScreenFixture ui;
        QVERIFY(openSettings(ui));
        QQuickItem *off = ui.item(QStringLiteral("flashBg_off"));
        QQuickItem *yellow = ui.item(QStringLiteral("flashBg_2"));
        QVERIFY(off->property("selected").toBool());
        QVERIFY(!yellow->property("selected").toBool());

        ui.click(yellow);
        QVERIFY(!off->property("selected").toBool());
        QVERIFY(yellow->property("selected").toBool());
        QCOMPARE(ui.storage().flashBg(), std::optional(QStringLiteral("yellow")));

        ui.click(off);
        QVERIFY(off->property("selected").toBool());
        QCOMPARE(ui.storage().flashBg(), std::optional(QStringLiteral("off")));

        // The flash colour row has no off swatch and starts on cyan.
        QVERIFY(ui.items(QStringLiteral("flashColor_off")).isEmpty());
        QVERIFY(ui.item(QStringLiteral("flashColor_0"))->property("selected").toBool());
    }

    void fontSliderMovesInWholeStepsWithItsNumber()
    {
        ScreenFixture ui;
        QVERIFY(openSettings(ui));
        QQuickItem *slider = ui.item(QStringLiteral("fontSizeSlider"));
        QCOMPARE(textOf(ui.item(QStringLiteral("fontSizeValue"))), QStringLiteral("14"));

        // Clicks along the track, between steps: the value snaps to a whole step and the number follows.
        for (const double at : {0.03, 0.37, 0.61, 0.98}) {
            const QPointF point = slider->mapToScene(QPointF(slider->width() * at, slider->height() / 2));
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
            const double value = ui.scope().treeFontSize()->value();
            QCOMPARE(value, std::round(value));
            QVERIFY(value >= 10 && value <= 22);
            QCOMPARE(textOf(ui.item(QStringLiteral("fontSizeValue"))), QString::number(value));
            QCOMPARE(slider->property("value").toDouble(), value);
        }
        QCOMPARE(ui.scope().treeFontSize()->value(), 22.0);
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "test_settings_screen.moc"
