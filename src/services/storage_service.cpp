/*
 * Keeps connection profiles, subscriptions and settings in three boxes under one directory, and
 * each profile's password in the SecretStore under "pwd_" plus the profile id. init() must run
 * first, because it opens the boxes that every reader and writer dereferences. Profiles are stored
 * as JSON text keyed by id. Settings are typed box values, read back as none when absent or of
 * another kind. Deleting a profile coordinates keyring and box so that a failure on either side
 * leaves both in place.
 */
#include "services/storage_service.h"

#include "services/secret_store.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcStorage, "torvik.storage", QtWarningMsg)

namespace {

// These texts are the stored setting keys; renaming one leaves values saved under the old name
// unread.
const QString kActiveProfileId = QStringLiteral("activeProfileId");
const QString kWindowX = QStringLiteral("windowX");
const QString kWindowY = QStringLiteral("windowY");
const QString kWindowW = QStringLiteral("windowW");
const QString kWindowH = QStringLiteral("windowH");
const QString kThemeMode = QStringLiteral("themeMode");
const QString kLocale = QStringLiteral("locale");
const QString kViewMode = QStringLiteral("viewMode");
const QString kDisplayFormat = QStringLiteral("displayFormat");
const QString kMsgDisplayMode = QStringLiteral("msgDisplayMode");
const QString kTreeFontSize = QStringLiteral("treeFontSize");
const QString kFlashStyle = QStringLiteral("flashStyle");
const QString kFlashColor = QStringLiteral("flashColor");
const QString kFlashBg = QStringLiteral("flashBg");
const QString kSaveWindowSize = QStringLiteral("saveWindowSize");
const QString kSaveWindowPos = QStringLiteral("saveWindowPos");

// The text a setting holds; none when absent or of another kind.
std::optional<QString> textIn(const std::optional<box::Value> &value)
{
    // A missing setting and one of another kind, such as a number under "locale", both give none.
    if (const auto *text = value ? std::get_if<QString>(&*value) : nullptr)
        return *text;
    return std::nullopt;
}

} // namespace

StorageService::StorageService(QString directory, SecretStore &secrets)
    : m_directory(std::move(directory))
    , m_secrets(secrets)
{
}

StorageService::~StorageService() = default;

QCoro::Task<void> StorageService::init()
{
    m_profiles = box::Box::open(m_directory, QStringLiteral("profiles"));
    m_subscriptions = box::Box::open(m_directory, QStringLiteral("subscriptions"));
    m_settings = box::Box::open(m_directory, QStringLiteral("settings"));
    // Any recovery a box reports on opening is collected in m_recoveries, in profiles,
    // subscriptions, settings order.
    for (const box::Box *opened : {m_profiles.get(), m_subscriptions.get(), m_settings.get()}) {
        if (opened->recovery())
            m_recoveries.append(*opened->recovery());
    }
    co_return;
}

// ---- profiles and passwords ----

QList<ConnectionProfile> StorageService::listProfiles() const
{
    QList<ConnectionProfile> profiles;
    for (const auto &[key, value] : m_profiles->entries()) {
        // Keys may be text or numbers; a number key is turned into decimal text only for the
        // warning.
        const QString keyText = std::holds_alternative<QString>(key) ? std::get<QString>(key)
                                                                     : QString::number(std::get<quint32>(key));
        // One unreadable record must not hide the others; it stays in the box untouched.
        try {
            const auto *text = std::get_if<QString>(&value);
            if (!text)
                throw ProfileFormatError("the stored value is not a text");
            // A malformed text makes parse throw, and that is caught below like the type checks.
            const auto json = nlohmann::ordered_json::parse(text->toStdString());
            if (!json.is_object())
                throw ProfileFormatError("the stored text is not a JSON object");
            profiles.append(ConnectionProfile::fromJson(json));
        } catch (const std::exception &error) {
            qCWarning(lcStorage).noquote() << "skipping unreadable profile record" << keyText << ":" << error.what();
        }
    }
    // Compares lower-cased names, so "beta" sorts before "Gamma"; std::sort is not stable, so
    // equal names keep no set order.
    std::sort(profiles.begin(), profiles.end(), [](const ConnectionProfile &a, const ConnectionProfile &b) {
        return a.name.toLower() < b.name.toLower();
    });
    return profiles;
}

QCoro::Task<void> StorageService::saveProfile(ConnectionProfile profile)
{
    // The id is the box key, so saving a profile whose id already exists replaces its record.
    m_profiles->put(profile.id, QString::fromStdString(profile.toJson().dump()));
    co_return;
}

QCoro::Task<void> StorageService::deleteProfile(QString id)
{
    // The password goes first, so that a refused keyring leaves the record (and its card) in place; when
    // the record then cannot be removed, the password is put back and both stay together.
    const std::optional<QString> password = co_await readPassword(id);
    // read gives none when no entry or no keyring exists, so nothing is removed then; a locked
    // keyring throws from read and the record stays.
    if (password)
        co_await m_secrets.remove(passwordKey(id));
    // The failure is held in a variable because co_await cannot appear inside a catch handler.
    std::exception_ptr failure;
    try {
        m_profiles->remove(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // restorePassword logs its own failure instead of throwing, so the caller sees the box's
        // original error.
        if (password)
            co_await restorePassword(id, password);
        std::rethrow_exception(failure);
    }
    // The active id is cleared only once the record is really gone.
    if (activeProfileId() == id)
        co_await setActiveProfileId(std::nullopt);
}

QCoro::Task<void> StorageService::restorePassword(QString id, std::optional<QString> password)
{
    try {
        // An empty text would make writePassword remove the entry instead of storing it.
        co_await writePassword(id, password.value_or(QString()));
    } catch (const std::exception &error) {
        qCWarning(lcStorage) << "the earlier password of" << id << "could not be put back:" << error.what();
    }
}

QCoro::Task<std::optional<QString>> StorageService::readPassword(QString id)
{
    co_return co_await m_secrets.read(passwordKey(id));
}

QCoro::Task<void> StorageService::writePassword(QString id, QString password)
{
    // An empty password means none: the entry is removed rather than stored empty, and a missing
    // entry is no error.
    if (password.isEmpty())
        co_await m_secrets.remove(passwordKey(id));
    else
        co_await m_secrets.write(passwordKey(id), password);
}

QString StorageService::passwordKey(const QString &id)
{
    // For example, profile id "abc" gives the key "pwd_abc".
    return QStringLiteral("pwd_") + id;
}

std::optional<QString> StorageService::activeProfileId() const
{
    return textSetting(kActiveProfileId);
}

QCoro::Task<void> StorageService::setActiveProfileId(std::optional<QString> id)
{
    // None removes the key, so activeProfileId() reads none afterwards.
    if (id)
        m_settings->put(kActiveProfileId, *id);
    else
        m_settings->remove(kActiveProfileId);
    co_return;
}

// ---- window geometry ----

std::optional<double> StorageService::windowX() const { return numberSetting(kWindowX); }
std::optional<double> StorageService::windowY() const { return numberSetting(kWindowY); }
std::optional<double> StorageService::windowW() const { return numberSetting(kWindowW); }
std::optional<double> StorageService::windowH() const { return numberSetting(kWindowH); }

QCoro::Task<void> StorageService::setWindowRect(double x, double y, double w, double h)
{
    // Each coordinate is its own setting, written one after another in the order x, y, w, h.
    co_await putSetting(kWindowX, x);
    co_await putSetting(kWindowY, y);
    co_await putSetting(kWindowW, w);
    co_await putSetting(kWindowH, h);
}

// ---- settings ----

std::optional<QString> StorageService::themeMode() const { return textSetting(kThemeMode); }
std::optional<QString> StorageService::locale() const { return textSetting(kLocale); }
std::optional<QString> StorageService::viewMode() const { return textSetting(kViewMode); }
std::optional<QString> StorageService::displayFormat() const { return textSetting(kDisplayFormat); }
std::optional<QString> StorageService::msgDisplayMode() const { return textSetting(kMsgDisplayMode); }
std::optional<double> StorageService::treeFontSize() const { return numberSetting(kTreeFontSize); }
std::optional<QString> StorageService::flashStyle() const { return textSetting(kFlashStyle); }
std::optional<QString> StorageService::flashColor() const { return textSetting(kFlashColor); }
std::optional<QString> StorageService::flashBg() const { return textSetting(kFlashBg); }
bool StorageService::saveWindowSize() const { return boolSetting(kSaveWindowSize); }
bool StorageService::saveWindowPos() const { return boolSetting(kSaveWindowPos); }

QCoro::Task<void> StorageService::setThemeMode(QString value) { return putSetting(kThemeMode, std::move(value)); }

QCoro::Task<void> StorageService::setLocale(std::optional<QString> value)
{
    // None removes the stored locale, so storedLocale() gives none afterwards.
    if (value)
        m_settings->put(kLocale, *value);
    else
        m_settings->remove(kLocale);
    co_return;
}

QCoro::Task<void> StorageService::setViewMode(QString value) { return putSetting(kViewMode, std::move(value)); }
QCoro::Task<void> StorageService::setDisplayFormat(QString value) { return putSetting(kDisplayFormat, std::move(value)); }
QCoro::Task<void> StorageService::setMsgDisplayMode(QString value) { return putSetting(kMsgDisplayMode, std::move(value)); }
QCoro::Task<void> StorageService::setTreeFontSize(double value) { return putSetting(kTreeFontSize, value); }
QCoro::Task<void> StorageService::setFlashStyle(QString value) { return putSetting(kFlashStyle, std::move(value)); }
QCoro::Task<void> StorageService::setFlashColor(QString value) { return putSetting(kFlashColor, std::move(value)); }
QCoro::Task<void> StorageService::setFlashBg(QString value) { return putSetting(kFlashBg, std::move(value)); }
QCoro::Task<void> StorageService::setSaveWindowSize(bool value) { return putSetting(kSaveWindowSize, value); }
QCoro::Task<void> StorageService::setSaveWindowPos(bool value) { return putSetting(kSaveWindowPos, value); }

std::optional<QString> StorageService::textSetting(const QString &key) const
{
    return textIn(m_settings->get(key));
}

std::optional<QString> StorageService::storedLocale(const QString &directory)
{
    try {
        // Static: opens the settings box on its own, without init(), and turns any BoxError into
        // none.
        return textIn(box::Box::open(directory, QStringLiteral("settings"))->get(kLocale));
    } catch (const box::BoxError &) {
        return std::nullopt;
    }
}

std::optional<double> StorageService::numberSetting(const QString &key) const
{
    const auto value = m_settings->get(key);
    // box::numberOf decides which stored kinds count as a number; an absent setting gives none.
    return value ? box::numberOf(*value) : std::nullopt;
}

bool StorageService::boolSetting(const QString &key) const
{
    const auto value = m_settings->get(key);
    const auto *flag = value ? std::get_if<bool>(&*value) : nullptr;
    // Absent, non-boolean and false all read as false, so these options are off by default.
    return flag && *flag;
}

QCoro::Task<void> StorageService::putSetting(QString key, box::Value value)
{
    // The box write is synchronous; the task only wraps it for callers that await.
    m_settings->put(key, value);
    co_return;
}
