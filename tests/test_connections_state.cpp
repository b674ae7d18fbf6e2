// The connections state: the profile list, the active id and the two values derived from them.
#include "app/app_scope.h"
#include "support/await_task.h"
#include "support/keyring_lock.h"
#include "support/temp_storage.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTest>

// Registers the statically linked Torvik QML module, so the `import Torvik` line in kStateView
// resolves inside the engine that viewsSeeAndChangeTheState creates.
Q_IMPORT_QML_PLUGIN(TorvikPlugin)

namespace {

// Builds each profile from ConnectionProfile::blank() and sets only the name and subscriptions.
// The subscriptions are moved into a shared const list, and the default is an empty one.
ConnectionProfile profileNamed(const QString &name, QList<Subscription> subscriptions = {})
{
    return ConnectionProfile::blank().copyWith(
        {.name = name, .subscriptions = std::make_shared<const QList<Subscription>>(std::move(subscriptions))});
}

// Returns the names in the list's own order, so comparing its result also checks the order the
// notifier keeps.
QStringList namesOf(const QList<ConnectionProfile> &profiles)
{
    QStringList names;
    for (const ConnectionProfile &p : profiles)
        names << p.name;
    return names;
}

// The real keyring, except that writes and deletions are refused while `refusing` is set.
class RefusingSecretStore : public SecretStore
{
public:
    // Checked on every write and remove. The fault test sets it only for the PasswordWriteRefused
    // row and clears it again before the restart, so later keyring calls go through.
    bool refusing = false;

    // The refusal is raised before the base write runs, so a refused call leaves the keyring as it
    // was; the error reaches whoever awaits the task.
    QCoro::Task<void> write(QString key, QString text) override
    {
        refuseIfAsked("storing");
        co_await SecretStore::write(std::move(key), std::move(text));
    }
    QCoro::Task<void> remove(QString key) override
    {
        refuseIfAsked("deleting");
        co_await SecretStore::remove(std::move(key));
    }

private:
    // The message carries "refused by the test", which is the cause text that the
    // PasswordWriteRefused row looks for with contains().
    void refuseIfAsked(const char *operation) const
    {
        if (refusing)
            throw SecretStoreError(UserText::verbatim(QStringLiteral("The system keyring is unavailable (%1 a password failed: refused by the test)")
                                                          .arg(QLatin1String(operation))));
    }
};

// A view that binds to the connections state, starts its operations through the App singleton and saves through
// the editor's form; each operation's outcome is appended to `results`.
constexpr char kStateView[] = R"(
    import QtQml
    import Torvik
    QtObject {
        property var names: App.connections.value.map(p => p.name)
        property var activeName: App.activeProfile.value ? App.activeProfile.value.name : "none"
        property var topics: App.subscriptions.value.map(s => s.topic + ":" + s.qos)
        property var results: []
        property ConnectionForm form: ConnectionForm {
            connections: App.connections
        }
        function run(task) { task.then(error => results = results.concat([error])) }
        function save() { form.save().then(r => results = results.concat([r.error])) }
        function saveNew(name, port, topic, qos) {
            form.startNew();
            form.removeSubscription("#");
            form.name = name;
            form.port = port;
            form.newTopic = topic;
            form.newQos = qos;
            form.addSubscription();
            save();
        }
        function activate(id) { run(App.activeProfileId.setIdFromQml(id)) }
        function remove(id) { run(App.connections.removeFromQml(id)) }
        function editFirst() {
            form.edit(App.connections.value[0]).then(
                error => results = results.concat([(error === "") + ":" + form.password + ":" + error]))
        }
    })";

// Each value selects one step that a row of saveAndDeleteAreOneOperation breaks: the keyring lock,
// the profile box, or the keyring write.
enum class Fault { KeyringLocked, RecordWriteFails, PasswordWriteRefused };

} // namespace

// Needed so that QTest::addColumn<Fault> and QFETCH can carry the enum through the data table.
Q_DECLARE_METATYPE(Fault)

class ConnectionsStateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStorage> m_storage;
    // Built over the storage's service, so it must go before the storage: restart and cleanup both
    // reset it first.
    std::unique_ptr<AppScope> m_scope;

    AppScope &scope() { return *m_scope; }
    // The first dereference yields the TempStorage, and the second yields the StorageService it
    // holds.
    StorageService &storage() { return **m_storage; }

    // A second scope over the same boxes, as after a restart of the program.
    void restart()
    {
        // Dropping the scope first and then reopening the boxes makes the new scope read
        // everything back from disk, not from memory left over from before.
        m_scope.reset();
        m_storage->reopen();
        m_scope = std::make_unique<AppScope>(m_storage->get());
    }

private slots:
    void init()
    {
        // Each test slot gets its own temporary storage and scope, so no state carries over from
        // one test to the next.
        m_storage = std::make_unique<TempStorage>();
        m_scope = std::make_unique<AppScope>(m_storage->get());
    }

    void cleanup()
    {
        m_scope.reset();
        m_storage.reset();
    }

    void freshBoxHasNoActiveProfile()
    {
        QVERIFY(scope().connections()->value().isEmpty());
        QCOMPARE(scope().activeProfileId()->value(), std::nullopt);
        QCOMPARE(scope().activeProfile()->value().has_value(), false);
        QVERIFY(scope().subscriptions()->value()->isEmpty());
    }

    // A scope built with a null storage must throw std::logic_error with "override in main" from
    // each accessor that needs storage. The lambdas are wrapped in std::function so the
    // initializer list has a single element type.
    void readingStorageWithoutInjectionFails()
    {
        AppScope bare(nullptr);
        for (auto read : {std::function<void()>([&] { (void)bare.storage(); }),
                          std::function<void()>([&] { (void)bare.buildInfo(); }),
                          std::function<void()>([&] { (void)bare.connections(); })}) {
            try {
                read();
                // Reached only when the read returned normally, which counts as a failure.
                QFAIL("no error");
            } catch (const std::logic_error &error) {
                QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("override in main"));
            }
        }
    }

    // Each save replaces the list once, with the new profile at its sorted place and freshly decoded records.
    void saveReplacesTheListAndStoresThePassword()
    {
        // Two saves in the order beta then Alpha must come back as Alpha, beta: the list is kept
        // sorted by name, and namesOf keeps list order, so this checks the sorting. The spy counts
        // one valueChanged for each save.
        ConnectionsNotifier &connections = *scope().connections();
        QSignalSpy replaced(&connections, &ConnectionsNotifier::valueChanged);

        const ConnectionProfile beta = profileNamed(QStringLiteral("beta"));
        blockingWait(connections.save(beta, QStringLiteral("beta-secret")));
        blockingWait(connections.save(profileNamed(QStringLiteral("Alpha")), QString()));
        QCOMPARE(replaced.count(), 2);
        QCOMPARE(namesOf(connections.value()), QStringList({"Alpha", "beta"}));
        QCOMPARE(connections.qmlValue().at(1).value<ConnectionProfile>().name, QStringLiteral("beta"));
        QCOMPARE(blockingWait(storage().readPassword(beta.id)), std::optional(QStringLiteral("beta-secret")));
        // Alpha was saved with an empty password, so nothing is stored for it.
        QCOMPARE(blockingWait(storage().readPassword(connections.value().at(0).id)), std::nullopt);

        // Saving again with an empty password removes the stored one.
        blockingWait(connections.save(beta.copyWith({.port = 1884}), QString()));
        QCOMPARE(replaced.count(), 3);
        QCOMPARE(connections.value().at(1).port, 1884);
        QCOMPARE(blockingWait(storage().readPassword(beta.id)), std::nullopt);

        // Profiles survive a restart.
        restart();
        QCOMPARE(namesOf(scope().connections()->value()), QStringList({"Alpha", "beta"}));
    }

    void savingTheActiveProfileReachesItsSubscriptionsAtOnce()
    {
        // One subscription, "a/#" at QoS 0, so the longer list saved below differs in both size
        // and content.
        const ConnectionProfile profile = profileNamed(QStringLiteral("p"), {{QStringLiteral("a/#"), 0}});
        blockingWait(scope().connections()->save(profile, QString()));
        blockingWait(scope().activeProfileId()->setId(profile.id));
        QCOMPARE(scope().subscriptions()->value()->size(), 1);

        QSignalSpy activeChanged(scope().activeProfile(), &ActiveProfileProvider::valueChanged);
        QSignalSpy subscriptionsChanged(scope().subscriptions(), &SubscriptionsProvider::valueChanged);
        const auto longer = std::make_shared<const QList<Subscription>>(
            QList<Subscription>{{QStringLiteral("a/#"), 0}, {QStringLiteral("b/+"), 2}});
        // Saving the profile that is already active must reach both derived values within this one
        // save: each emits exactly once.
        blockingWait(scope().connections()->save(profile.copyWith({.subscriptions = longer}), QString()));

        QCOMPARE(activeChanged.count(), 1);
        QCOMPARE(subscriptionsChanged.count(), 1);
        const SubscriptionList &now = scope().subscriptions()->value();
        QCOMPARE(now->size(), 2);
        QCOMPARE(now->at(1).topic, QStringLiteral("b/+"));
        QCOMPARE(now->at(1).qos, 2);
        // The active profile's own list, from the freshly read record.
        QCOMPARE(now.get(), scope().activeProfile()->value()->subscriptions.get());
        // It is also not the list that was passed to save, which shows the active profile comes
        // from the record decoded after the write.
        QVERIFY(now.get() != longer.get());

        // The active id is remembered across a restart.
        restart();
        // The active id was persisted, so after the restart it resolves to the same profile, with
        // the two subscriptions it had.
        QCOMPARE(scope().activeProfile()->value()->id, profile.id);
        QCOMPARE(scope().subscriptions()->value()->size(), 2);
    }

    void deletingProfiles()
    {
        ConnectionsNotifier &connections = *scope().connections();
        const ConnectionProfile active = profileNamed(QStringLiteral("active"), {{QStringLiteral("t"), 1}});
        const ConnectionProfile other = profileNamed(QStringLiteral("other"));
        blockingWait(connections.save(active, QStringLiteral("pw")));
        blockingWait(connections.save(other, QString()));
        blockingWait(scope().activeProfileId()->setId(active.id));

        // The spies start after setup, so their counts cover only the two removals below.
        QSignalSpy listReplaced(&connections, &ConnectionsNotifier::valueChanged);
        QSignalSpy idReplaced(scope().activeProfileId(), &ActiveProfileIdNotifier::valueChanged);
        QSignalSpy subscriptionsChanged(scope().subscriptions(), &SubscriptionsProvider::valueChanged);

        // Another profile: the active one stays.
        blockingWait(connections.remove(other.id));
        QCOMPARE(namesOf(connections.value()), QStringList{"active"});
        QCOMPARE(scope().activeProfileId()->value(), std::optional(active.id));
        QCOMPARE(scope().activeProfile()->value()->id, active.id);
        QCOMPARE(subscriptionsChanged.count(), 1); // the record was read afresh

        // The active profile: list, id, stored id, derived values and password all go.
        blockingWait(connections.remove(active.id));
        QVERIFY(connections.value().isEmpty());
        QCOMPARE(scope().activeProfileId()->value(), std::nullopt);
        // The stored key is removed from the settings box entirely, rather than left holding an
        // empty value.
        QVERIFY(!storage().settingsBox().contains(QStringLiteral("activeProfileId")));
        QCOMPARE(scope().activeProfile()->value().has_value(), false);
        QVERIFY(scope().subscriptions()->value()->isEmpty());
        QCOMPARE(blockingWait(storage().readPassword(active.id)), std::nullopt);
        // One list replacement per removal, and one id change, made only when the active profile
        // goes. Subscriptions change on both removals, because each removal reads the record
        // again.
        QCOMPARE(listReplaced.count(), 2);
        QCOMPARE(idReplaced.count(), 1);
        QCOMPARE(subscriptionsChanged.count(), 2);
    }

    void anActiveIdWithoutAProfileGivesNoActiveProfile()
    {
        blockingWait(scope().connections()->save(profileNamed(QStringLiteral("p")), QString()));
        // The id is kept as given even though no profile has it; the derived values simply resolve
        // to nothing.
        blockingWait(scope().activeProfileId()->setId(QStringLiteral("gone")));
        QCOMPARE(scope().activeProfile()->value().has_value(), false);
        QVERIFY(scope().subscriptions()->value()->isEmpty());
        QCOMPARE(scope().activeProfileId()->value(), std::optional(QStringLiteral("gone")));
    }

    void failedStorageKeepsTheListButNotTheId()
    {
        ConnectionsNotifier &connections = *scope().connections();
        const ConnectionProfile kept = profileNamed(QStringLiteral("kept"));
        blockingWait(connections.save(kept, QString()));
        QSignalSpy listReplaced(&connections, &ConnectionsNotifier::valueChanged);

        // A closed profiles box makes both save and remove throw BoxError. The list is replaced
        // only after a write succeeds, so it still shows "kept" and no signal fires.
        storage().profilesBox().close();
        QVERIFY_THROWS_EXCEPTION(box::BoxError, blockingWait(connections.save(profileNamed(QStringLiteral("new")), QString())));
        QVERIFY_THROWS_EXCEPTION(box::BoxError, blockingWait(connections.remove(kept.id)));
        QCOMPARE(listReplaced.count(), 0);
        QCOMPARE(namesOf(connections.value()), QStringList{"kept"});

        // The id is replaced before the write, so observers see it even though the write fails.
        QSignalSpy idReplaced(scope().activeProfileId(), &ActiveProfileIdNotifier::valueChanged);
        storage().settingsBox().close();
        // setId throws, yet the id has already changed in memory, and the active profile resolves
        // from it.
        QVERIFY_THROWS_EXCEPTION(box::BoxError, blockingWait(scope().activeProfileId()->setId(kept.id)));
        QCOMPARE(idReplaced.count(), 1);
        QCOMPARE(scope().activeProfileId()->value(), std::optional(kept.id));
        QCOMPARE(scope().activeProfile()->value()->name, QStringLiteral("kept"));
    }

    // A profile and its password change together or not at all: whatever step fails, the box, the keyring
    // and the list agree afterwards, and the error names the cause.
    void saveAndDeleteAreOneOperation_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("keyring locked") << Fault::KeyringLocked << QStringLiteral("The system keyring is locked");
        // Each cause is matched with contains(), so only a fragment of the error text is needed.
        QTest::newRow("record write fails") << Fault::RecordWriteFails << QStringLiteral("is closed");
        QTest::newRow("password write refused") << Fault::PasswordWriteRefused << QStringLiteral("refused by the test");
    }

    void saveAndDeleteAreOneOperation()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, cause);
        RefusingSecretStore secrets;
        // This test builds its own storage around the refusing keyring wrapper, so it does not use
        // the fixtures made in init().
        auto storage = std::make_unique<TempStorage>(secrets);
        auto scope = std::make_unique<AppScope>(storage->get());
        const ConnectionProfile stored = ConnectionProfile::blank().copyWith(
            {.name = QStringLiteral("p"), .host = QStringLiteral("h1"), .username = QStringLiteral("u1")});
        // "old-" plus the first eight characters of the id, so the stored password differs from
        // one profile to the next.
        const QString oldPassword = QStringLiteral("old-") + stored.id.left(8);
        blockingWait(scope->connections()->save(stored, oldPassword));
        const ConnectionProfile edited = stored.copyWith({.host = QStringLiteral("h2"), .username = QStringLiteral("u2")});

        {
            // Created only for the KeyringLocked row. The braces end it before the restart, so the
            // final readPassword runs against an unlocked keyring.
            std::optional<KeyringLock> lock;
            if (fault == Fault::KeyringLocked)
                lock.emplace();
            if (fault == Fault::RecordWriteFails)
                (*storage)->profilesBox().close();
            secrets.refusing = fault == Fault::PasswordWriteRefused;

            // awaitTask gives the error text, or nullopt on success. Both the save of the edited
            // profile and the removal must fail, and each error must contain the row's cause.
            const auto saveError = awaitTask(scope->connections()->save(edited, QStringLiteral("new-pw")));
            QVERIFY2(saveError && saveError->contains(cause), qPrintable(saveError.value_or("no error")));
            const auto removeError = awaitTask(scope->connections()->remove(stored.id));
            QVERIFY2(removeError && removeError->contains(cause), qPrintable(removeError.value_or("no error")));
            // The list shows what is stored.
            QCOMPARE(scope->connections()->value().size(), 1);
            // Whichever step failed, the list still shows the stored record, with host h1.
            QCOMPARE(scope->connections()->value().at(0).host, QStringLiteral("h1"));
            // Cleared inside the block so the final remove after the restart is not refused.
            secrets.refusing = false;
        }

        // After a restart: the old record with the old password, nothing else.
        scope.reset();
        storage->reopen();
        scope = std::make_unique<AppScope>(storage->get());
        const QList<ConnectionProfile> &profiles = scope->connections()->value();
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.at(0).host, QStringLiteral("h1"));
        QCOMPARE(profiles.at(0).username, QStringLiteral("u1"));
        QCOMPARE(blockingWait((*storage)->readPassword(stored.id)), std::optional(oldPassword));
        // Removes the profile, which also removes its password, so the real keyring keeps no entry
        // after the test.
        blockingWait(scope->connections()->remove(stored.id));
    }

    // A locked keyring is an error for every password operation, never "no password"; so no connect goes
    // out without the stored password.
    void lockedKeyringFailsEveryPasswordStep()
    {
        // A profile for a local broker that needs a login. Its port and user, and the password
        // saved with it, come from the TORVIK_TEST_MQTT_* environment variables.
        const ConnectionProfile profile = ConnectionProfile::blank().copyWith(
            {.name = QStringLiteral("auth"), .host = QStringLiteral("127.0.0.1"),
             .port = qEnvironmentVariableIntValue("TORVIK_TEST_MQTT_AUTH_PORT"),
             .username = qEnvironmentVariable("TORVIK_TEST_MQTT_USER")});
        blockingWait(scope().connections()->save(profile, qEnvironmentVariable("TORVIK_TEST_MQTT_PASSWORD")));
        // No stateChanged may fire while the keyring is locked, which shows no connect was even
        // attempted.
        QSignalSpy states(scope().mqttService(), &MqttService::stateChanged);
        const QString id = profile.id;
        {
            KeyringLock lock;
            // Read, write, write with an empty password, delete the profile, and connect: each of
            // the five steps must fail with an error that starts with the locked-keyring text.
            const QList<std::function<QCoro::Task<>()>> steps = {
                [&]() -> QCoro::Task<> { co_await storage().readPassword(id); },
                [&]() -> QCoro::Task<> { co_await storage().writePassword(id, QStringLiteral("other")); },
                [&]() -> QCoro::Task<> { co_await storage().writePassword(id, QString()); },
                [&]() -> QCoro::Task<> { co_await storage().deleteProfile(id); },
                [&]() -> QCoro::Task<> { co_await scope().connectionActions()->connectTo(id); },
            };
            for (const auto &step : steps) {
                const auto error = awaitTask(step());
                QVERIFY2(error && error->startsWith(QStringLiteral("The system keyring is locked")),
                         qPrintable(error.value_or("no error")));
            }
            QCOMPARE(states.count(), 0);
            // The failed delete left the profile record in its box.
            QVERIFY(storage().profilesBox().contains(id));
        }
        // Unlocked again: the stored password is still there and the broker accepts it.
        QCOMPARE(awaitTask(scope().connectionActions()->connectTo(id)), std::nullopt);
        blockingWait(scope().connectionActions()->disconnect());
        blockingWait(scope().connections()->remove(id));
    }

    // Views bind to the values and start the operations through the App singleton; they save through the
    // editor's form.
    void viewsSeeAndChangeTheState()
    {
        // Points the App singleton at this test's scope for the QML below; it is set back to
        // nullptr at the end of the test.
        AppScope::setQmlInstance(&scope());
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kStateView, QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        // The view's ConnectionForm, read directly so the test can check portError and set the
        // password.
        auto *form = view->property("form").value<QObject *>();

        // The port is passed as the string "1884". saveNew starts a new form, removes its "#"
        // subscription and adds "a/#" at QoS 1. A save that succeeds appends an empty error string
        // to results.
        QMetaObject::invokeMethod(view.get(), "saveNew", Q_ARG(QVariant, "From view"), Q_ARG(QVariant, "1884"),
                                  Q_ARG(QVariant, "a/#"), Q_ARG(QVariant, 1));
        // The QML side appends results only when the task resolves, so each check waits with QTRY
        // for the list to grow.
        QTRY_COMPARE(view->property("results").toStringList(), QStringList{QString()});
        QCOMPARE(view->property("names").toStringList(), QStringList{"From view"});
        QCOMPARE(scope().connections()->value().at(0).port, 1884);
        const QString id = scope().connections()->value().at(0).id;

        QMetaObject::invokeMethod(view.get(), "activate", Q_ARG(QVariant, id));
        QTRY_COMPARE(view->property("results").toStringList().size(), 2);
        QCOMPARE(view->property("activeName").toString(), QStringLiteral("From view"));
        // Each topic entry is topic:qos, as built by the view's `topics` binding.
        QCOMPARE(view->property("topics").toStringList(), QStringList{"a/#:1"});

        // A form that does not pass its checks is refused with the reason; nothing changes.
        QMetaObject::invokeMethod(view.get(), "saveNew", Q_ARG(QVariant, "Other"), Q_ARG(QVariant, "1.5"),
                                  Q_ARG(QVariant, "b"), Q_ARG(QVariant, 0));
        QTRY_COMPARE(view->property("results").toStringList().size(), 3);
        QCOMPARE(form->property("portError").toString(), QStringLiteral("Port must be 1–65535"));
        QCOMPARE(view->property("names").toStringList(), QStringList{"From view"});

        // A password saved from the view reads back; saving without touching the password leaves it as it is.
        QMetaObject::invokeMethod(view.get(), "editFirst");
        QTRY_COMPARE(view->property("results").toStringList().size(), 4);
        form->setProperty("password", QStringLiteral("pw-q1"));
        QMetaObject::invokeMethod(view.get(), "save");
        QTRY_COMPARE(view->property("results").toStringList().size(), 5);
        QMetaObject::invokeMethod(view.get(), "editFirst");
        QTRY_COMPARE(view->property("results").toStringList().size(), 6);
        QMetaObject::invokeMethod(view.get(), "save");
        QTRY_COMPARE(view->property("results").toStringList().size(), 7);
        QMetaObject::invokeMethod(view.get(), "editFirst");
        QTRY_COMPARE(view->property("results").toStringList().size(), 8);
        // The four entries from index 4 on are: a save with password pw-q1, an edit that loads it
        // back, a save that leaves the password untouched, and an edit that still reads pw-q1.
        // "true" means the edit reported no error.
        QCOMPARE(view->property("results").toStringList().mid(4),
                 QStringList({"", "true:pw-q1:", "", "true:pw-q1:"}));

        // Removing the only profile, which is also the active one, empties every binding, and
        // activeName falls back to "none".
        QMetaObject::invokeMethod(view.get(), "remove", Q_ARG(QVariant, id));
        QTRY_COMPARE(view->property("results").toStringList().size(), 9);
        QCOMPARE(view->property("names").toStringList(), QStringList());
        QCOMPARE(view->property("activeName").toString(), QStringLiteral("none"));
        QCOMPARE(view->property("topics").toStringList(), QStringList());
        AppScope::setQmlInstance(nullptr);
    }
};

// Runs under a core application without a GUI; the QML engine above needs no windowing.
QTEST_GUILESS_MAIN(ConnectionsStateTest)
#include "test_connections_state.moc"
