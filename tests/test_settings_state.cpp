// Settings holders: values built from the settings box, and writes through their notifiers.
#include "app/app_scope.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/blocking_wait.h"
#include "support/file_size_limit.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Links in the Torvik QML module so that `import Torvik` in the component built by the setter test
// resolves.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

using namespace Settings;

namespace {

// A storage service over a fresh temporary directory.
struct Fixture {
    // Member order matters. dir and secrets exist before the constructor builds storage from them.
    // On destruction the order reverses, so storage goes first and the directory is removed last.
    QTemporaryDir dir;
    SecretStore secrets{QStringLiteral("torvik-test")};
    std::unique_ptr<StorageService> storage;

    Fixture()
    {
        storage = std::make_unique<StorageService>(dir.path(), secrets);
        // init is awaited synchronously, so each test gets storage that is ready to use.
        blockingWait(storage->init());
    }
};

} // namespace

class SettingsStateTest : public QObject
{
    Q_OBJECT

private slots:
    void freshDefaults()
    {
        Fixture f;
        AppScope scope(f.storage.get());
        // Storage with no stored entries gives these defaults. Locale and flash background have no
        // value at all.
        QCOMPARE(scope.theme()->value(), AppTheme::system);
        QCOMPARE(scope.locale()->value(), std::nullopt);
        QCOMPARE(scope.viewMode()->value(), ViewMode::tree);
        QCOMPARE(scope.displayFormat()->value(), DisplayFormat::raw);
        QCOMPARE(scope.messageDisplayMode()->value(), MessageDisplayMode::stream);
        QCOMPARE(scope.treeFontSize()->value(), 14.0);
        QCOMPARE(scope.flashStyle()->value(), FlashStyle::normal);
        QCOMPARE(scope.flashColor()->value(), FlashColorChoice::cyan);
        QCOMPARE(scope.flashBg()->value(), std::nullopt);
        QCOMPARE(scope.saveWindowSize()->value(), false);
        QCOMPARE(scope.saveWindowPos()->value(), false);
    }

    // What QML sees as `App.<holder>.value` after reading a stored entry.
    void buildFromStoredValue_data()
    {
        // Each row writes the raw value under its key and builds a fresh AppScope. It then reads
        // the value back through the named holder. Theme names must match case exactly, and a
        // number where a name belongs falls back to the default. Font sizes are clamped to the
        // range 10 to 22. A flash background of "off" reads as an empty QVariant, meaning none,
        // but an unknown name falls back to cyan.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("theme by exact name") << "theme" << "themeMode" << QVariant("dark") << QVariant(int(AppTheme::dark));
        QTest::newRow("theme name in other case") << "theme" << "themeMode" << QVariant("Dark") << QVariant(int(AppTheme::system));
        QTest::newRow("theme of the wrong kind") << "theme" << "themeMode" << QVariant(2.0) << QVariant(int(AppTheme::system));
        QTest::newRow("view mode") << "viewMode" << "viewMode" << QVariant("list") << QVariant(int(ViewMode::list));
        QTest::newRow("unknown view mode") << "viewMode" << "viewMode" << QVariant("grid") << QVariant(int(ViewMode::tree));
        QTest::newRow("display format") << "displayFormat" << "displayFormat" << QVariant("binary") << QVariant(int(DisplayFormat::binary));
        QTest::newRow("message display mode") << "messageDisplayMode" << "msgDisplayMode" << QVariant("latest") << QVariant(int(MessageDisplayMode::latest));
        QTest::newRow("flash style off") << "flashStyle" << "flashStyle" << QVariant("off") << QVariant(int(FlashStyle::off));
        QTest::newRow("flash colour") << "flashColor" << "flashColor" << QVariant("pink") << QVariant(int(FlashColorChoice::pink));
        QTest::newRow("font size too large") << "treeFontSize" << "treeFontSize" << QVariant(30.0) << QVariant(22.0);
        QTest::newRow("font size too small") << "treeFontSize" << "treeFontSize" << QVariant(8.0) << QVariant(10.0);
        QTest::newRow("font size in range") << "treeFontSize" << "treeFontSize" << QVariant(16.5) << QVariant(16.5);
        QTest::newRow("flash background off") << "flashBg" << "flashBg" << QVariant("off") << QVariant();
        QTest::newRow("flash background unknown") << "flashBg" << "flashBg" << QVariant("teal") << QVariant(int(FlashColorChoice::cyan));
        QTest::newRow("flash background named") << "flashBg" << "flashBg" << QVariant("white") << QVariant(int(FlashColorChoice::white));
        QTest::newRow("locale kept as stored") << "locale" << "locale" << QVariant("ru") << QVariant("ru");
        QTest::newRow("window size flag") << "saveWindowSize" << "saveWindowSize" << QVariant(true) << QVariant(true);
        QTest::newRow("window position flag") << "saveWindowPos" << "saveWindowPos" << QVariant(true) << QVariant(true);
    }

    void buildFromStoredValue()
    {
        QFETCH(QString, holder);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);

        Fixture f;
        box::Value value;
        // The column's QVariant becomes a box::Value according to its type. Only string, double
        // and bool rows exist, and anything else fails the row.
        switch (stored.typeId()) {
        case QMetaType::QString: value = stored.toString(); break;
        case QMetaType::Double: value = stored.toDouble(); break;
        case QMetaType::Bool: value = stored.toBool(); break;
        default: QFAIL("unexpected column type");
        }
        // The entry is written before AppScope is built, so the value is read at construction.
        f.storage->settingsBox().put(key, value);

        AppScope scope(f.storage.get());
        // The holder is looked up as a Qt property by name, so each row's holder must match a
        // property of AppScope. A missing one gives null and fails.
        const QObject *notifier = scope.property(holder.toLatin1()).value<QObject *>();
        QVERIFY(notifier);
        QVariant actual = notifier->property("value");
        // An enum-typed value is turned into an int so it compares with the int stored in
        // "expected".
        if (actual.metaType().flags() & QMetaType::IsEnumeration)
            actual = actual.toInt();
        QCOMPARE(actual, expected);
    }

    void treeFontSizeIsClampedBeforeItIsStored()
    {
        Fixture f;
        AppScope scope(f.storage.get());
        // 9.5 is below the minimum of 10, so both the holder and the stored value become 10.
        blockingWait(scope.treeFontSize()->assign(9.5));
        QCOMPARE(scope.treeFontSize()->value(), 10.0);
        QCOMPARE(f.storage->treeFontSize(), 10.0);
    }

    void flashBackgroundNoneIsStoredAsOff()
    {
        Fixture f;
        AppScope scope(f.storage.get());
        // Choosing none stores the string "off"; the entry is not removed.
        blockingWait(scope.flashBg()->assign(FlashColorChoice::red));
        QCOMPARE(f.storage->flashBg(), QStringLiteral("red"));
        blockingWait(scope.flashBg()->assign(std::nullopt));
        QCOMPARE(scope.flashBg()->value(), std::nullopt);
        QCOMPARE(f.storage->flashBg(), QStringLiteral("off"));
    }

    void flashStyleOffSurvivesARestart()
    {
        Fixture f;
        {
            // This scope is destroyed before the next one is built over the same storage, so the
            // next one can only learn the value from what was stored.
            AppScope scope(f.storage.get());
            blockingWait(scope.flashStyle()->assign(FlashStyle::off));
            QCOMPARE(f.storage->flashStyle(), QStringLiteral("off"));
        }
        AppScope next(f.storage.get());
        QCOMPARE(next.flashStyle()->value(), FlashStyle::off);
    }

    void localeEmptyIsNoneSetIsCanonicalAndNoneRemovesIt()
    {
        Fixture f;
        // An empty stored locale reads as none.
        f.storage->settingsBox().put(QStringLiteral("locale"), QString());
        AppScope scope(f.storage.get());
        QCOMPARE(scope.locale()->value(), std::nullopt);
        // Assigning "iw" keeps and stores "he".
        blockingWait(scope.locale()->assign(QStringLiteral("iw")));
        QCOMPARE(scope.locale()->value(), QStringLiteral("he"));
        QCOMPARE(f.storage->locale(), QStringLiteral("he"));
        scope.locale()->set(QString()); // QML's way to choose none
        QCOMPARE(scope.locale()->value(), std::nullopt);
        // set() is called without a wait, yet the key must already be gone from the box.
        QVERIFY(!f.storage->settingsBox().contains(QStringLiteral("locale")));
    }

    // A value from QML that the setting cannot hold raises an error there and is neither kept nor stored.
    void settersRefuseValuesTheSettingCannotHold_data()
    {
        // Each call runs inside a try in QML. run() returns an empty string when nothing is
        // thrown, which fails the test.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("key");
        QTest::newRow("theme: no member") << "App.theme.set(7)" << "themeMode";
        QTest::newRow("view mode: negative") << "App.viewMode.set(-1)" << "viewMode";
        QTest::newRow("flash colour: no member") << "App.flashColor.set(42)" << "flashColor";
        QTest::newRow("flash background: a name") << "App.flashBg.set('teal')" << "flashBg";
        QTest::newRow("tree font size: NaN") << "App.treeFontSize.set(NaN)" << "treeFontSize";
    }

    void settersRefuseValuesTheSettingCannotHold()
    {
        QFETCH(QString, call);
        QFETCH(QString, key);
        Fixture f;
        AppScope scope(f.storage.get());
        // Makes this scope the instance that `App` reaches in the call strings; it is reset to
        // nullptr at the end.
        AppScope::setQmlInstance(&scope);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQml\nimport Torvik\nQtObject {\n"
                                         "    function run() { try { %1; return '' } catch (e) { return e.message } }\n}")
                              .arg(call)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        // Values from all five holders are snapshotted, so a refused set that changed any of them
        // would show up.
        const QList<QVariant> before{QVariant::fromValue(scope.theme()->value()), scope.viewMode()->property("value"),
                                     scope.flashColor()->property("value"), scope.flashBg()->choice(),
                                     scope.treeFontSize()->value()};

        // Declares the warning that the refusal is expected to log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a setting was refused: .+")));
        QVariant error;
        // Calls run() directly on this thread; error receives its return value.
        QMetaObject::invokeMethod(view.get(), "run", Q_RETURN_ARG(QVariant, error));
        QVERIFY2(!error.toString().isEmpty(), "no error raised");

        const QList<QVariant> after{QVariant::fromValue(scope.theme()->value()), scope.viewMode()->property("value"),
                                    scope.flashColor()->property("value"), scope.flashBg()->choice(),
                                    scope.treeFontSize()->value()};
        QCOMPARE(after, before);
        // The row's key must never have been written.
        QVERIFY(!f.storage->settingsBox().contains(key));
        AppScope::setQmlInstance(nullptr);
    }

    void failedWriteKeepsNewValueAndReachesCaller()
    {
        Fixture f;
        AppScope scope(f.storage.get());
        ThemeNotifier *theme = scope.theme();
        // Counts valueChanged emissions, to show the new value was announced once even though the
        // write failed.
        QSignalSpy changed(theme, &SettingNotifier::valueChanged);
        {
            // Every write that would grow the settings box fails while this lives.
            FileSizeLimit failing(rlim_t(QFileInfo(f.storage->settingsBox().filePath()).size()));
            // The write's box::BoxError must reach the caller through blockingWait. Leaving the
            // block lifts the file size limit.
            QVERIFY_THROWS_EXCEPTION(box::BoxError, blockingWait(theme->assign(AppTheme::dark)));
        }
        // The holder keeps the new value and has announced it once, while storage still has no
        // theme entry.
        QCOMPARE(theme->value(), AppTheme::dark);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.storage->themeMode(), std::nullopt);

        // Once writing works again the next set is stored.
        blockingWait(theme->assign(AppTheme::light));
        // With the limit lifted, the next assignment is stored normally.
        QCOMPARE(f.storage->themeMode(), QStringLiteral("light"));
    }
};

// No window is needed; QML runs under a plain QCoreApplication.
QTEST_GUILESS_MAIN(SettingsStateTest)
#include "test_settings_state.moc"
