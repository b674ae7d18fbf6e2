// Texts in both languages, the choice of language, and the texts object QML reads.
#include "utils/blocking_wait.h"
#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/language_choice.h"
#include "l10n/plural_form.h"
#include "l10n/text_keys.h"
#include "l10n/user_text.h"
#include "services/secret_store.h"
#include "services/storage_service.h"
#include "utils/language_code.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// The files below `dir` whose names match `patterns`, in every subfolder.
QStringList filesUnder(const QString &dir, const QStringList &patterns)
{
    QStringList files;
    // The search is recursive, and files come in the iterator's order, which this helper does not
    // sort.
    QDirIterator found(dir, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(found.next());
    return files;
}

// What the first non-empty capture of `pattern` holds, at every match in `files`.
QSet<QString> capturedIn(const QStringList &files, const QRegularExpression &pattern)
{
    QSet<QString> captured;
    for (const QString &path : files) {
        QFile file(path);
        // qFatal ends the whole test run, not just this slot, when a source file cannot be read.
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        // Files are decoded as UTF-8 before matching.
        for (const auto &match : pattern.globalMatch(QString::fromUtf8(file.readAll()))) {
            // Only the first non-empty group counts, for patterns whose alternatives each fill a
            // different group: for texts["key"], group 1 is empty and group 2 holds key.
            for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
                if (!match.captured(group).isEmpty()) {
                    captured.insert(match.captured(group));
                    break;
                }
            }
        }
    }
    return captured;
}

} // namespace

class LocalizationTest : public QObject
{
    Q_OBJECT

private slots:
    // One data row per key, so a failure names the key that is missing a text.
    void everyKeyHasEnglishAndRussianText_data()
    {
        QTest::addColumn<QString>("key");
        for (const QString &key : AppLocalizations::keys())
            QTest::newRow(qPrintable(key)) << key;
    }

    void everyKeyHasEnglishAndRussianText()
    {
        QFETCH(QString, key);
        // Both languages must give a non-empty text for the key.
        QVERIFY(!lookupAppLocalizations(QStringLiteral("en"))->text(key).isEmpty());
        QVERIFY(!lookupAppLocalizations(QStringLiteral("ru"))->text(key).isEmpty());
    }

    // The reverse of the test above: a table may provide no key outside the known list.
    void tablesHoldOnlyKnownKeys()
    {
        for (const QString &language : AppLocalizations::supportedLanguages()) {
            const auto texts = lookupAppLocalizations(language);
            for (const QString &key : texts->providedKeys())
                QVERIFY2(AppLocalizations::keys().contains(key), qPrintable(language + ": " + key));
        }
    }

    // Every error text that the broker session, the keyring, the boxes and the start-up code word themselves
    // has an English and a Russian text of its own, with the same values in it: the keys are read from those
    // sources, so a text added there without its translation fails here.
    void programErrorTextsExistInBothLanguages()
    {
        const QString services = QStringLiteral(TORVIK_SOURCE_DIR "/src/services");
        const QString main = QStringLiteral(TORVIK_SOURCE_DIR "/src/main.cpp");
        // The pattern matches a quoted word that is "error" followed by a capital letter, or
        // exactly "startupFailed" or "ok": "errorDnsFailure" matches, but "errors" does not.
        const QSet<QString> used
            = capturedIn(filesUnder(services, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}) << main,
                         QRegularExpression(QStringLiteral(R"re("(error[A-Z]\w*|startupFailed|ok)")re")));
        // These known keys must be found, so a wrong path or a broken pattern cannot pass by
        // finding nothing.
        for (const char *key : {"errorBrokerRefused", "errorReasonNotAuthorized", "errorDnsFailure",
                                "errorTlsVerificationFailed", "errorKeyringLocked", "errorBoxInUse", "startupFailed", "ok"})
            QVERIFY2(used.contains(QLatin1String(key)), key);

        const auto english = lookupAppLocalizations(QStringLiteral("en"));
        const auto russian = lookupAppLocalizations(QStringLiteral("ru"));
        // The placeholders are sorted before comparing, so a translation may place them in another
        // order: "%2 … %1" and "%1 … %2" both give [%1, %2].
        const QRegularExpression placeholder(QStringLiteral("%\\d"));
        const auto placeholders = [&](const QString &text) {
            QStringList found;
            for (const auto &match : placeholder.globalMatch(text))
                found.append(match.captured());
            found.sort();
            return found;
        };
        for (const QString &key : std::as_const(used)) {
            const QString en = english->text(key);
            const QString ru = russian->text(key);
            QVERIFY2(AppLocalizations::keys().contains(key), qPrintable(key));
            // The English and Russian texts must differ, which catches an English text copied into
            // the Russian table.
            QVERIFY2(!en.isEmpty() && !ru.isEmpty() && en != ru, qPrintable(key));
            QVERIFY2(placeholders(en) == placeholders(ru), qPrintable(key));
        }
    }

    // Every text the views read by its key exists: the texts object answers a misspelt key with nothing, so the
    // view would show nothing, silently.
    void everyTextTheViewsReadExists()
    {
        // The sources, not the copies the build makes of them.
        const QString qml = QStringLiteral(TORVIK_SOURCE_DIR "/qml");
        // `App.texts.key`, `texts.key` of a reference kept in a function, and `texts["key"]`.
        QSet<QString> used = capturedIn(filesUnder(qml, {QStringLiteral("*.qml")}),
                                        QRegularExpression(QStringLiteral(R"re(\btexts(?:\.(\w+)|\["(\w+)"\]))re")));
        used.remove(QStringLiteral("languageCode")); // the language of the texts object itself
        used.remove(QStringLiteral("plural"));       // the choice among a counted text's forms
// Each counted key named by the macro list becomes a string literal followed by a comma, which
// builds the list.
#define TORVIK_COUNTED_KEY_NAME(key) QStringLiteral(#key),
        const QStringList counted = {TORVIK_COUNTED_TEXT_KEYS(TORVIK_COUNTED_KEY_NAME)};
#undef TORVIK_COUNTED_KEY_NAME
        // At least 50 keys must be found, so a pattern or path that finds nothing fails here
        // instead of passing.
        QVERIFY2(used.size() > 50, "the views' texts were not found");
        for (const QString &key : std::as_const(used)) {
            // A counted key exists in the tables only with its plural suffixes, so each suffixed
            // form is checked instead of the bare key.
            if (counted.contains(key)) {
                for (const char *suffix : pluralKeySuffixes)
                    QVERIFY2(AppLocalizations::keys().contains(key + QLatin1String(suffix)), qPrintable(key));
            } else {
                QVERIFY2(AppLocalizations::keys().contains(key), qPrintable(key));
            }
        }
    }

    // A text is put into words in the language asked for, its values too; verbatim values stay as they are and
    // are never filled in again.
    void userTextsAreWordedInTheLanguageAsked()
    {
        // The reason is itself a UserText, given as the value of the outer text.
        const UserText refused("errorBrokerRefused", {UserText("errorReasonNotAuthorized")});
        const auto russian = lookupAppLocalizations(QStringLiteral("ru"));
        QCOMPARE(refused.english(), QStringLiteral("the broker refused the connection: not authorized"));
        // The lookup passed in words both the outer text and its nested value, so both come out in
        // Russian.
        QCOMPARE(refused.wording([&](const QString &key) { return russian->text(key); }),
                 QStringLiteral("брокер отклонил подключение: нет прав доступа"));
        const UserText dns("errorDnsFailure", {UserText::verbatim(QStringLiteral("%2.example")),
                                               UserText::verbatim(QStringLiteral("Name or service not known"))});
        // The "%2" inside the first verbatim value is still in the result, which would not be so
        // if the result were filled in a second time.
        QCOMPARE(dns.english(), QStringLiteral("DNS failure: the host name \"%2.example\" could not be resolved "
                                               "(Name or service not known)"));
    }

    // A count takes the noun's plural form: English one and many, Russian one, few and many.
    void countsTakeThePluralForm_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        const auto row = [](qint64 count, const char *english, const char *russian) {
            // Each row is named after its count.
            QTest::addRow("%lld", count) << count << QString::fromUtf8(english) << QString::fromUtf8(russian);
        };
        row(0, "Deleted 0 topics", "Удалено 0 топиков");
        // The Russian rows cover each form: 1, 21 and 101 take one form; 2 to 4 and 22 another;
        // and 0, 5, 11 to 14, 25 and 111 the third.
        row(1, "Deleted 1 topic", "Удалён 1 топик");
        row(2, "Deleted 2 topics", "Удалено 2 топика");
        row(3, "Deleted 3 topics", "Удалено 3 топика");
        row(4, "Deleted 4 topics", "Удалено 4 топика");
        row(5, "Deleted 5 topics", "Удалено 5 топиков");
        row(11, "Deleted 11 topics", "Удалено 11 топиков");
        row(12, "Deleted 12 topics", "Удалено 12 топиков");
        row(14, "Deleted 14 topics", "Удалено 14 топиков");
        row(21, "Deleted 21 topics", "Удалён 21 топик");
        row(22, "Deleted 22 topics", "Удалено 22 топика");
        row(25, "Deleted 25 topics", "Удалено 25 топиков");
        row(101, "Deleted 101 topics", "Удалён 101 топик");
        row(111, "Deleted 111 topics", "Удалено 111 топиков");
    }

    void countsTakeThePluralForm()
    {
        QFETCH(qint64, count);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        // Each row checks both languages against the same count.
        for (const auto &[language, expected] : {std::pair{QStringLiteral("en"), english}, std::pair{QStringLiteral("ru"), russian}}) {
            const auto texts = lookupAppLocalizations(language);
            // pluralForms gathers the forms of the counted key, and plural chooses among them by
            // the count.
            QCOMPARE(texts->plural(texts->pluralForms(QStringLiteral("deletedTopics")), count), expected);
        }
    }

    void lookupByLanguageCode()
    {
        // A code with a region resolves to its language's table.
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en_GB"))->text(QStringLiteral("disconnect")),
                 QStringLiteral("Disconnect"));
        QCOMPARE(lookupAppLocalizations(QStringLiteral("ru_RU"))->text(QStringLiteral("disconnect")),
                 QStringLiteral("Отключиться"));
        // An unsupported language throws UnsupportedLocaleError; if a table comes back instead,
        // QFAIL fails the test.
        try {
            (void)lookupAppLocalizations(QStringLiteral("de_DE"));
            QFAIL("German texts were found");
        } catch (const UnsupportedLocaleError &error) {
            QVERIFY(QString::fromUtf8(error.what())
                        .startsWith(QStringLiteral(
                            "AppLocalizations.delegate failed to load unsupported locale \"de_DE\". ")));
        }
    }

    void canonicalLanguageCodes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("supported");
        // The canonical code is worked out even for an unsupported language: "iw" becomes "he",
        // which is still not supported.
        QTest::newRow("deprecated Hebrew code") << "iw" << "he" << false;
        QTest::newRow("Russian with country") << "ru_RU" << "ru" << true;
        QTest::newRow("English with country, dash") << "en-GB" << "en" << true;
        QTest::newRow("German") << "de" << "de" << false;
        QTest::newRow("unknown code") << "xx" << "xx" << false;
    }

    void canonicalLanguageCodes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(bool, supported);
        QCOMPARE(canonicalLanguageCode(locale), code);
        QCOMPARE(AppLocalizations::isSupported(locale), supported);
    }

    void languageChoice_data()
    {
        QTest::addColumn<QString>("stored"); // empty = nothing stored
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("system Russian") << "" << QStringList{"ru-RU", "en-US"} << "ru";
        // When no system language is supported, English is chosen.
        QTest::newRow("system Ukrainian") << "" << QStringList{"uk-UA", "uk"} << "en";
        QTest::newRow("first supported in system order") << "" << QStringList{"uk-UA", "ru-UA", "en-US"} << "ru";
        QTest::newRow("no system languages") << "" << QStringList{} << "en";
        // A stored language wins over the system's list.
        QTest::newRow("stored English, system Russian") << "en" << QStringList{"ru-RU"} << "en";
        QTest::newRow("stored Russian, system English") << "ru" << QStringList{"en-US"} << "ru";
        // A stored but unsupported language gives English, not the supported Russian from the
        // system list.
        QTest::newRow("stored unsupported") << "de" << QStringList{"ru-RU"} << "en";
    }

    void languageChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, system);
        QFETCH(QString, chosen);
        // An empty column stands for nothing stored and becomes nullopt.
        const auto storedLanguage = stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
        QCOMPARE(chooseLanguage(storedLanguage, system), chosen);
    }

    // A QML binding to a text follows a change of the stored language at once; settings holders and their
    // enumerations are reachable the same way.
    void qmlTextsFollowTheStoredLanguage()
    {
        QTemporaryDir dir;
        // A real storage in a temporary folder, initialised before the scope is built on it.
        SecretStore secrets(QStringLiteral("torvik-test"));
        StorageService storage(dir.path(), secrets);
        blockingWait(storage.init());
        AppScope scope(&storage);
        // Makes this scope the instance that QML reaches as App.
        AppScope::setQmlInstance(&scope);

        QQmlEngine engine;
        // The qrc:/ import path lets the inline component find the Torvik module.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Torvik\n"
                          "QtObject { property string disconnect: App.texts.disconnect\n"
                          "           property string remove: App.texts.deleteAction\n"
                          "           property string size: App.texts.plural(App.texts.bytes, 3)\n"
                          "           property bool dark: App.theme.value === Settings.AppTheme.dark }",
                          QUrl());
        // The unique_ptr owns the created object; it is null when creation failed, and the message
        // then shows the component's errors.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));

        // The properties are read right after the change, with no event loop turn, so the bindings
        // have to update at once.
        scope.locale()->set(QStringLiteral("ru"));
        QCOMPARE(scope.texts()->languageCode(), QStringLiteral("ru"));
        QCOMPARE(view->property("disconnect").toString(), QStringLiteral("Отключиться"));
        QCOMPARE(view->property("remove").toString(), QStringLiteral("Удалить"));
        // The plural form for 3 is checked through the QML call as well as in the C++ test above.
        QCOMPARE(view->property("size").toString(), QStringLiteral("3 байта"));

        // The spy is created after the switch to Russian, so it counts only the switch back to
        // English: exactly one signal.
        QSignalSpy changed(scope.texts(), &LocalizedTexts::languageChanged);
        scope.locale()->set(QStringLiteral("en"));
        QCOMPARE(view->property("disconnect").toString(), QStringLiteral("Disconnect"));
        QCOMPARE(view->property("size").toString(), QStringLiteral("3 bytes"));
        QCOMPARE(changed.count(), 1);

        QVERIFY(!view->property("dark").toBool());
        scope.theme()->set(Settings::AppTheme::dark);
        QVERIFY(view->property("dark").toBool());
        // Cleared before the scope goes out of scope, so App does not keep pointing at a destroyed
        // object.
        AppScope::setQmlInstance(nullptr);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the QML test here builds only a
// QtObject, not a window.
QTEST_GUILESS_MAIN(LocalizationTest)
#include "test_localization.moc"
