// Theme: colour science, the application's schemes, the desktop preference and the themed root window.
#include "utils/blocking_wait.h"
#include "app/app_color_schemes.h"
#include "app/app_style.h"
#include "app/app_scope.h"
#include "app/hct.h"
#include "app/system_color_scheme.h"
#include "app/theme_colors.h"
#include "app/tonal_palette.h"
#include "app/toolkit_translations.h"
#include "l10n/localized_texts.h"
#include "providers/theme_notifier.h"
#include "services/secret_store.h"
#include "services/storage_service.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Smallest distance between two hues in degrees.
double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// The main window loaded from the module, with its own storage on a temporary directory.
struct RootFixture {
    QTemporaryDir dir;
    SecretStore secrets;
    StorageService storage{dir.path(), secrets};
    AppScope scope{&storage, loadBuildInfo()};
    std::unique_ptr<ToolkitTranslations> toolkit;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    RootFixture()
    {
        blockingWait(storage.init());
        AppScope::setQmlInstance(&scope);
        scope.systemColorScheme().waitForAnswer(std::chrono::seconds(5));
        toolkit = std::make_unique<ToolkitTranslations>(*scope.texts());
        engine.load(QUrl(QStringLiteral("qrc:/Torvik/Main.qml")));
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (window) {
            // Wide enough that the page's centred panel and its glow leave the left margin bare.
            window->resize(1000, 400);
            window->show();
        }
    }

    // The colour the window actually rendered in its middle.
    [[nodiscard]] QColor renderedBackground()
    {
        const QImage frame = window->grabWindow();
        const QByteArray dir = qgetenv("TORVIK_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            frame.save(QString::fromLocal8Bit(dir) + QStringLiteral("/root-%1.png").arg(scope.colors()->dark() ? "dark" : "light"));
        // The left margin, beyond the reach of the centred panel's glow, shows the page background.
        return frame.pixelColor(3, frame.height() / 2);
    }
};

// A stand-in for the desktop's settings portal on the session bus, on its own connection.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortal(uint colorScheme)
        : m_colorScheme(colorScheme)
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        m_registered = m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakePortal() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    [[nodiscard]] bool registered() const { return m_registered; }

    void change(uint colorScheme)
    {
        m_colorScheme = colorScheme;
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(colorScheme));
        m_bus.send(signal);
    }

public slots:
    // Older portals wrap the value twice; answer that way so the unwrapping is exercised.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        const bool known = group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme");
        return QDBusVariant(QVariant::fromValue(QDBusVariant(known ? m_colorScheme : 0u)));
    }

private:
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    uint m_colorScheme;
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private slots:
    // Published CAM16 values of the sRGB primaries under the standard viewing conditions.
    void hctOfReferenceColours_data()
    {
        QTest::addColumn<uint>("argb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::newRow("red") << 0xFFFF0000u << 27.408 << 113.357 << 53.233;
        QTest::newRow("green") << 0xFF00FF00u << 142.139 << 108.410 << 87.737;
        QTest::newRow("blue") << 0xFF0000FFu << 282.788 << 87.230 << 32.302;
    }

    void hctOfReferenceColours()
    {
        QFETCH(uint, argb);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const Hct hct = Hct::fromArgb(argb);
        QVERIFY2(std::abs(hct.hue() - hue) < 0.01, qPrintable(QString::number(hct.hue())));
        QVERIFY2(std::abs(hct.chroma() - chroma) < 0.01, qPrintable(QString::number(hct.chroma())));
        QVERIFY2(std::abs(hct.tone() - tone) < 0.01, qPrintable(QString::number(hct.tone())));
    }

    // The published tonal palette of pure blue: exact in-gamut tones, and a tone where sRGB cannot hold the
    // chroma so the most saturated colour of that hue and tone is taken.
    void tonalPaletteOfBlue()
    {
        const Hct blue = Hct::fromArgb(0xFF0000FF);
        const TonalPalette palette(blue.hue(), blue.chroma());
        QCOMPARE(palette.tone(100), 0xFFFFFFFFu);
        QCOMPARE(palette.tone(90), 0xFFE0E0FFu);
        QCOMPARE(palette.tone(80), 0xFFBEC2FFu);
        QCOMPARE(palette.tone(40), 0xFF343DFFu);
        QCOMPARE(palette.tone(30), 0xFF0000EFu);
        QCOMPARE(palette.tone(0), 0xFF000000u);
        for (int tone = 10; tone <= 90; tone += 10) {
            const Hct back = Hct::fromArgb(palette.tone(tone));
            QVERIFY2(std::abs(back.tone() - tone) < 0.5, qPrintable(QString::number(tone)));
        }
    }

    void darkSchemeHoldsOverrides()
    {
        const ColorScheme &dark = darkAppScheme();
        const std::pair<QColor ColorScheme::*, QRgb> overrides[] = {
            {&ColorScheme::surface, 0xFF0A1636},
            {&ColorScheme::surfaceContainerLowest, 0xFF060F26},
            {&ColorScheme::surfaceContainerLow, 0xFF0C1B3D},
            {&ColorScheme::surfaceContainer, 0xFF112449},
            {&ColorScheme::surfaceContainerHigh, 0xFF162E58},
            {&ColorScheme::surfaceContainerHighest, 0xFF1D3A6A},
            {&ColorScheme::onSurface, 0xFFE4EAFF},
            {&ColorScheme::onSurfaceVariant, 0xFF9FB1E0},
            {&ColorScheme::primary, 0xFF7B8DFF},
            {&ColorScheme::onPrimary, 0xFF07143C},
            {&ColorScheme::primaryContainer, 0xFF1E2E70},
            {&ColorScheme::onPrimaryContainer, 0xFFDDE3FF},
            {&ColorScheme::secondary, 0xFF7B8DFF},
            {&ColorScheme::tertiary, 0xFF7AE8FF},
            {&ColorScheme::outline, 0xFF3D507F},
            {&ColorScheme::outlineVariant, 0xFF1E2E52},
            {&ColorScheme::background, 0xFF060F26},
        };
        for (const auto &[role, argb] : overrides)
            QCOMPARE((dark.*role).rgba(), argb);
        // The rest is generated from the seed: the error roles are not touched.
        QCOMPARE(dark.error, ColorScheme::fromSeed(0xFF3D5AFE, true).error);
    }

    // "Tonal spot" schemes as the reference colour library computes them for the two seeds: the generated
    // schemes (before the dark overrides) and the roles the dark app scheme keeps from its seed.
    void tonalSpotMatchesReference_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QList<uint>>("expected");
        // primary, primary container, on primary container, secondary container, tertiary, surface,
        // highest surface container, outline, inverse primary, error container
        QTest::newRow("light 1976D2") << ColorScheme::fromSeed(0xFF1976D2, false)
                                      << QList<uint>{0xFF3C6090, 0xFFD4E3FF, 0xFF224876, 0xFFD8E3F8, 0xFF6E5676,
                                                     0xFFF9F9FF, 0xFFE1E2E9, 0xFF74777F, 0xFFA6C8FF, 0xFFFFDAD6};
        QTest::newRow("dark 3D5AFE") << ColorScheme::fromSeed(0xFF3D5AFE, true)
                                     << QList<uint>{0xFFBBC3FF, 0xFF3A4379, 0xFFDEE0FF, 0xFF434559, 0xFFE6BAD7,
                                                    0xFF131318, 0xFF34343A, 0xFF90909A, 0xFF525A92, 0xFF93000A};
        QTest::newRow("dark 1976D2") << ColorScheme::fromSeed(0xFF1976D2, true)
                                     << QList<uint>{0xFFA6C8FF, 0xFF224876, 0xFFD4E3FF, 0xFF3D4758, 0xFFDABDE2,
                                                    0xFF111318, 0xFF32353A, 0xFF8D9199, 0xFF3C6090, 0xFF93000A};
        QTest::newRow("app light") << lightAppScheme()
                                   << QList<uint>{0xFF3C6090, 0xFFD4E3FF, 0xFF224876, 0xFFD8E3F8, 0xFF6E5676,
                                                  0xFFF9F9FF, 0xFFE1E2E9, 0xFF74777F, 0xFFA6C8FF, 0xFFFFDAD6};
        // The overridden roles of the dark app scheme are the fixed palette; the rest stays generated.
        QTest::newRow("app dark") << darkAppScheme()
                                  << QList<uint>{0xFF7B8DFF, 0xFF1E2E70, 0xFFDDE3FF, 0xFF434559, 0xFF7AE8FF,
                                                 0xFF0A1636, 0xFF1D3A6A, 0xFF3D507F, 0xFF525A92, 0xFF93000A};
    }

    void tonalSpotMatchesReference()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(QList<uint>, expected);
        const QColor ColorScheme::*roles[] = {
            &ColorScheme::primary,      &ColorScheme::primaryContainer,        &ColorScheme::onPrimaryContainer,
            &ColorScheme::secondaryContainer, &ColorScheme::tertiary,          &ColorScheme::surface,
            &ColorScheme::surfaceContainerHighest, &ColorScheme::outline,      &ColorScheme::inversePrimary,
            &ColorScheme::errorContainer,
        };
        QStringList actual, wanted;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            actual.append((scheme.*roles[i]).name());
            wanted.append(QColor::fromRgba(expected[i]).name());
        }
        QCOMPARE(actual, wanted);
    }

    // The primary roles keep their seed's hue (measured in HSL, independent of the palette maths) and sit at
    // the light or dark end as the brightness asks.
    void primariesFollowTheirSeeds_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<QColor>("primary");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << 0xFF1976D2u << lightAppScheme().primary << false;
        QTest::newRow("dark, generated") << 0xFF3D5AFEu << ColorScheme::fromSeed(0xFF3D5AFE, true).primary << true;
        QTest::newRow("dark, inverse primary") << 0xFF3D5AFEu << darkAppScheme().inversePrimary << false;
    }

    void primariesFollowTheirSeeds()
    {
        QFETCH(uint, seed);
        QFETCH(QColor, primary);
        QFETCH(bool, dark);
        const QColor seedColor = QColor::fromRgba(seed);
        QVERIFY2(hueDistance(primary.hslHueF() * 360, seedColor.hslHueF() * 360) < 6,
                 qPrintable(primary.name() + " vs " + seedColor.name()));
        QCOMPARE(primary.lightnessF() > 0.6, dark);
    }

    // The portal's answer (1 = dark) and its change signal decide; 2 (light) and 0 (no preference) are light.
    void systemPreferenceFollowsPortal()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        FakePortal portal(1);
        QVERIFY(portal.registered());
        SystemColorScheme system;
        QSignalSpy changed(&system, &SystemColorScheme::prefersDarkChanged);
        QTRY_VERIFY(system.prefersDark());
        portal.change(2);
        QTRY_VERIFY(!system.prefersDark());
        portal.change(1);
        QTRY_VERIFY(system.prefersDark());
        portal.change(0);
        QTRY_VERIFY(!system.prefersDark());
        QCOMPARE(changed.count(), 4);
    }

    // With no settings portal on the bus the palette decides (light under the offscreen platform).
    void rootShowsLightSchemeWithoutPortal()
    {
        RootFixture root;
        QVERIFY(root.window);
        QVERIFY(QTest::qWaitForWindowExposed(root.window));
        QCOMPARE(root.window->color(), lightAppScheme().background);
        QCOMPARE(root.renderedBackground(), lightAppScheme().background);
        const QObject *stack = root.window->findChild<QObject *>(QStringLiteral("navigationStack"));
        QVERIFY(stack);
        QCOMPARE(stack->property("depth").toInt(), 1);
        QCOMPARE(root.window->title(), root.scope.buildInfo().title());
        QCOMPARE(QQuickStyle::name(), QStringLiteral("Material"));
        QCOMPARE(root.window->property("font").value<QFont>().family(), QStringLiteral("Roboto"));
    }

    // Payloads and topics are set in the system's fixed-width font: the style names a real family (not the
    // generic alias) that is fixed-pitch.
    void styleNamesTheSystemFixedWidthFamily()
    {
        AppScope scope(nullptr);
        const QString family = scope.style()->monoFamily();
        QVERIFY(!family.isEmpty());
        QVERIFY2(family.compare(QStringLiteral("monospace"), Qt::CaseInsensitive) != 0, qPrintable(family));
        QVERIFY2(QFontInfo(QFont(family)).fixedPitch(), qPrintable(family));
    }

    // Choosing a theme restyles the running window: every role blends from the old scheme to the new one
    // over 200 ms (no snap), and the rendered frame ends on the new page background.
    void switchingThemeCrossFadesRoot()
    {
        RootFixture root;
        QVERIFY(root.window);
        QVERIFY(QTest::qWaitForWindowExposed(root.window));
        ThemeColors *colors = root.scope.colors();
        const QColor light = lightAppScheme().background;
        const QColor dark = darkAppScheme().background;
        QCOMPARE(root.window->color(), light);

        QList<QColor> seen;
        connect(colors, &ThemeColors::colorsChanged, this, [&] { seen << root.window->color(); });
        QElapsedTimer clock;
        clock.start();
        root.scope.theme()->set(Settings::AppTheme::dark);
        QVERIFY(colors->dark());
        QCOMPARE(root.window->color(), light);
        QTRY_COMPARE(root.window->color(), dark);
        QVERIFY2(clock.elapsed() >= ThemeColors::kTransitionMs - 10, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(std::any_of(seen.begin(), seen.end(), [&](const QColor &c) { return c != light && c != dark; }));
        QCOMPARE(colors->shown(), darkAppScheme());
        QCOMPARE(root.renderedBackground(), dark);

        root.scope.theme()->set(Settings::AppTheme::light);
        QTRY_COMPARE(root.window->color(), light);
        QCOMPARE(root.renderedBackground(), light);
    }

    // Choosing a language re-texts the running window: the program's texts, the window's locale and the
    // toolkit's own texts of standard controls all follow.
    void switchingLanguageReachesRoot()
    {
        RootFixture root;
        QVERIFY(root.window);
        root.scope.locale()->set(QStringLiteral("en"));
        QCOMPARE(root.window->property("locale").value<QLocale>().language(), QLocale::English);
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QCOMPARE(cancel, QStringLiteral("Cancel"));

        root.scope.locale()->set(QStringLiteral("ru"));
        QCOMPARE(root.scope.texts()->languageCode(), QStringLiteral("ru"));
        QCOMPARE(root.window->property("locale").value<QLocale>().language(), QLocale::Russian);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));

        root.scope.locale()->set(QStringLiteral("en"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // `system` follows the desktop: dark from the first frame when the portal says so, light after it
    // changes; an explicit choice no longer follows it.
    void systemThemeFollowsDesktop()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        FakePortal portal(1);
        QVERIFY(portal.registered());
        RootFixture root;
        QVERIFY(root.window);
        QCOMPARE(root.scope.theme()->value(), Settings::AppTheme::system);
        QCOMPARE(root.window->color(), darkAppScheme().background);

        portal.change(2);
        QTRY_COMPARE(root.window->color(), lightAppScheme().background);

        root.scope.theme()->set(Settings::AppTheme::light);
        portal.change(1);
        QTRY_VERIFY(root.scope.systemColorScheme().prefersDark());
        QVERIFY(!root.scope.colors()->dark());
    }
};

QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
