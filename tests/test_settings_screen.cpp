// The settings screen in the real program's window: every change applies at once.
#include "app/theme_colors.h"
#include "support/contrast.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>
#include <cmath>

// Links in the statically built Torvik QML module so the screens can load in this executable.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// Clicks the item named settingsButton and reports whether the settingsScreen became current;
// every caller wraps it in QVERIFY.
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
        // The storage is seeded with the light theme so that the switch to dark is an actual
        // change.
        ScreenFixture ui([](TempStorage &storage) { blockingWait(storage->setThemeMode(QStringLiteral("light"))); });
        QVERIFY(openSettings(ui));
        QVERIFY(!ui.scope().colors()->dark());

        // Everything checked immediately after the choice uses plain QVERIFY and QCOMPARE. Only
        // the background colour is polled, because of the cross-fade. Choosing a theme must also
        // keep the user on the settings screen.
        ui.choose(QStringLiteral("themeChoiceBox"), QStringLiteral("Dark"));
        QVERIFY(ui.scope().colors()->dark());
        QCOMPARE(ui.storage().themeMode(), std::optional(QStringLiteral("dark")));
        QCOMPARE(ui.currentScreen()->objectName(), QStringLiteral("settingsScreen"));
        // The cross-fade ends on the dark page background.
        QTRY_COMPARE(ui.scope().colors()->background(), QColor(0xFF060F26));
    }

    void russianRetextsThisScreenAtOnceAndSystemForgetsIt()
    {
        // The locale is seeded as English so that picking Russian is a change and the English
        // texts start out visible.
        ScreenFixture ui([](TempStorage &storage) { blockingWait(storage->setLocale(QStringLiteral("en"))); });
        QVERIFY(openSettings(ui));
        ui.choose(QStringLiteral("languageChoiceBox"), QStringLiteral("Русский"));
        QCOMPARE(textOf(ui.item(QStringLiteral("settingsTitle"))), QStringLiteral("Настройки"));

        // The visible texts are collected once. None of the English strings may remain anywhere,
        // and each listed Russian string must be present.
        const QStringList texts = ui.visibleTexts();
        for (const char *english : {"Settings", "Theme", "Language", "View mode", "Tree", "Flash on new message",
                 "Normal", "Flash color", "Flash background", "Remember window position", "Remember window size",
                 "Tree font size", "Back", "TORVIK MQTT Client — cross-platform client for MQTT 3.1.1 and 5.0."})
            QVERIFY2(!texts.contains(QLatin1String(english)), english);
        for (const char *russian : {"Тема", "Язык", "Режим отображения", "Дерево", "Обычная", "Цвет вспышки",
                 "Фон вспышки", "Запоминать позицию окна", "Размер шрифта дерева", "Русский"})
            QVERIFY2(texts.contains(QString::fromUtf8(russian)), russian);

        // Choosing the system entry must remove the stored locale rather than store a name.
        ui.choose(QStringLiteral("languageChoiceBox"), QStringLiteral("Системная"));
        QCOMPARE(ui.storage().locale(), std::nullopt);
    }

    void offSwatchIsSelectedWithoutBackgroundColour()
    {
        // The default fixture seeds nothing, so "off" starts out selected in the flash background
        // row.
        ScreenFixture ui;
        QVERIFY(openSettings(ui));
        QQuickItem *off = ui.item(QStringLiteral("flashBg_off"));
        QQuickItem *yellow = ui.item(QStringLiteral("flashBg_2"));
        QVERIFY(off->property("selected").toBool());
        QVERIFY(!yellow->property("selected").toBool());

        // Selection within a row is exclusive. Picking yellow stores "yellow", and picking off
        // afterwards stores the string "off" rather than clearing the entry.
        ui.click(yellow);
        QVERIFY(!off->property("selected").toBool());
        QVERIFY(yellow->property("selected").toBool());
        QCOMPARE(ui.storage().flashBg(), std::optional(QStringLiteral("yellow")));

        ui.click(off);
        QVERIFY(off->property("selected").toBool());
        QCOMPARE(ui.storage().flashBg(), std::optional(QStringLiteral("off")));

        // The flash colour row has no off swatch and starts on cyan.
        QVERIFY(ui.items(QStringLiteral("flashColor_off")).isEmpty());
        // The flash colour row's default selection is its first swatch, index 0.
        QVERIFY(ui.item(QStringLiteral("flashColor_0"))->property("selected").toBool());
    }

    // Every swatch, the off one and white included, has a rim that stands out against the page by at least 3:1 in
    // both themes; the selected one's ring does too and stands apart from the disc, with page colour between, so a
    // ring shows on a swatch of its own colour.
    void swatchesAndTheirRingStandOutInBothThemes_data() { addThemeRows(); }

    void swatchesAndTheirRingStandOutInBothThemes()
    {
        QFETCH(QString, theme);
        // Each row from addThemeRows seeds its theme before the window is built.
        ScreenFixture ui([&](TempStorage &storage) { blockingWait(storage->setThemeMode(theme)); });
        QVERIFY(openSettings(ui));
        // The page colour is taken from the item that the screen exposes as its "background"
        // property.
        const QColor page = colorOf(ui.currentScreen()->property("background").value<QQuickItem *>());
        // value(0) gives nullptr when a swatch has no swatchRing under it.
        const auto ringOf
            = [&](QQuickItem *swatch) { return itemsUnder(swatch, QStringLiteral("swatchRing")).value(0); };

        // White is selected in the background row, so one selected ring sits on the white swatch.
        // The other selected swatch is flashColor_0, which is selected by default.
        ui.click(QStringLiteral("flashBg_7")); // white
        // Seventeen names in total: the off swatch plus indexes 0 to 7 of both rows.
        QStringList swatches{QStringLiteral("flashBg_off")};
        for (int i = 0; i < 8; ++i)
            swatches << QStringLiteral("flashColor_%1").arg(i) << QStringLiteral("flashBg_%1").arg(i);
        for (const QString &name : swatches) {
            QQuickItem *swatch = ui.item(name);
            QQuickItem *disc = itemsUnder(swatch, QStringLiteral("swatchDisc")).value(0);
            QVERIFY(disc);
            // lowContrast returns an empty string when the colours pass; otherwise it returns a
            // message naming the item, which becomes the failure text.
            const QString rim = lowContrast(name + QStringLiteral(" rim"), borderColorOf(disc), page);
            QVERIFY2(rim.isEmpty(), qPrintable(rim));
            QQuickItem *ring = ringOf(swatch);
            // Exactly two swatches are selected. The ring must be shown on those two and hidden on
            // all the others, and QTRY_COMPARE retries until it matches.
            const bool selected = name == QLatin1String("flashColor_0") || name == QLatin1String("flashBg_7");
            QTRY_COMPARE(isShown(ring), selected);
            if (!selected)
                continue;
            const QString shown = lowContrast(name + QStringLiteral(" ring"), borderColorOf(ring), page);
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            // A ring filled with the page colour is what leaves page colour between the ring and
            // the disc.
            QCOMPARE(colorOf(ring), page);
            const qreal ringWidth = ring->property("border").value<QObject *>()->property("width").toReal();
            // The space inside the ring's border must exceed the disc by at least 4, which is 2 on
            // each side. For example, a ring 40 wide with a border of 3 leaves 34, so the disc may
            // be at most 30 wide.
            QVERIFY2(ring->width() - 2 * ringWidth >= disc->width() + 4, "no gap between the ring and the disc");
        }
    }

    // For assistive technology each swatch is a radio button of its row, and the selected one is checked from
    // the moment the screen opens, then follows the choice.
    void swatchesAreRadioButtonsCheckedFromTheStart()
    {
        // Accessibility is switched on before the screen is built, so the checked state is tested
        // from the moment the screen opens.
        QAccessible::setActive(true);
        // The stored "green" is expected to appear as flashBg_1.
        ScreenFixture ui([](TempStorage &storage) { blockingWait(storage->setFlashBg(QStringLiteral("green"))); });
        QVERIFY(openSettings(ui));
        // The first swatch of `row` that is not a checkable radio button checked exactly when it is `checked`.
        const auto checkedOnly = [&](const QString &row, const QString &checked) {
            // Only these suffixes are examined, and names a row lacks, such as flashColor_off, are
            // skipped. The lambda returns a description of the first failing swatch, with role -1
            // when there is no interface, or an empty string when all pass.
            for (const QString &suffix : {QStringLiteral("off"), QStringLiteral("0"), QStringLiteral("1"),
                     QStringLiteral("2"), QStringLiteral("7")}) {
                const QString name = row + suffix;
                if (ui.items(name).isEmpty())
                    continue;
                QAccessibleInterface *swatch = QAccessible::queryAccessibleInterface(ui.item(name));
                if (!swatch || swatch->role() != QAccessible::RadioButton || !swatch->state().checkable
                    || bool(swatch->state().checked) != (name == checked))
                    return QStringLiteral("%1: role %2, checkable %3, checked %4")
                        .arg(name)
                        .arg(swatch ? int(swatch->role()) : -1)
                        .arg(swatch && swatch->state().checkable)
                        .arg(swatch && swatch->state().checked);
            }
            return QString();
        };
        QCOMPARE(checkedOnly(QStringLiteral("flashBg_"), QStringLiteral("flashBg_1")), QString());
        QCOMPARE(checkedOnly(QStringLiteral("flashColor_"), QStringLiteral("flashColor_0")), QString());

        // Clicking the off swatch twice must leave it checked, as a radio button does.
        ui.click(QStringLiteral("flashBg_off"));
        QCOMPARE(checkedOnly(QStringLiteral("flashBg_"), QStringLiteral("flashBg_off")), QString());
        ui.click(QStringLiteral("flashBg_off")); // a click on the checked swatch keeps it checked
        QCOMPARE(checkedOnly(QStringLiteral("flashBg_"), QStringLiteral("flashBg_off")), QString());
        QVERIFY(ui.item(QStringLiteral("flashBg_off"))->property("selected").toBool());
    }

    void fontSliderMovesInWholeStepsWithItsNumber()
    {
        ScreenFixture ui;
        QVERIFY(openSettings(ui));
        QQuickItem *slider = ui.item(QStringLiteral("fontSizeSlider"));
        // The number starts at the default size of 14.
        QCOMPARE(textOf(ui.item(QStringLiteral("fontSizeValue"))), QStringLiteral("14"));

        // Clicks along the track, between steps: the value snaps to a whole step and the number follows.
        for (const double at : {0.03, 0.37, 0.61, 0.98}) {
            // Each click lands at a fraction of the track's width, at mid-height. After every
            // click the value must be a whole number within 10 to 22, and the label, the slider's
            // value and the holder must all agree. A click at 0.98 must snap to the maximum, 22.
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

// QTEST_MAIN is used because the test drives a real window.
QTEST_MAIN(SettingsScreenTest)
#include "test_settings_screen.moc"
