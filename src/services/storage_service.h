#pragma once

#include "models/connection_profile.h"
#include "services/box/box.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QString>
#include <memory>
#include <optional>

class SecretStore;

// The one door to persistent data: profiles and settings in boxes, passwords in the secure credential store.
class StorageService {
public:
    // `directory` is where the box files live (the documents folder in the program, a temporary one in tests).
    StorageService(QString directory, SecretStore &secrets);
    ~StorageService();
    StorageService(const StorageService &) = delete;
    StorageService &operator=(const StorageService &) = delete;

    // Opens "profiles", "subscriptions" and "settings". Throws box::BoxError when a box cannot be opened.
    QCoro::Task<void> init();
    [[nodiscard]] const QString &directory() const { return m_directory; }
    // What was repaired in each box whose damaged file was copied aside while opening it.
    [[nodiscard]] const QList<box::Recovery> &recoveries() const { return m_recoveries; }

    // Profiles and passwords.
    [[nodiscard]] QList<ConnectionProfile> listProfiles() const;
    QCoro::Task<void> saveProfile(ConnectionProfile profile);
    // Removes the password, then the record (putting the password back when that fails), then the active
    // id when it names this profile. A keyring error leaves everything as it was.
    QCoro::Task<void> deleteProfile(QString id);
    QCoro::Task<std::optional<QString>> readPassword(QString id);
    QCoro::Task<void> writePassword(QString id, QString password);
    [[nodiscard]] static QString passwordKey(const QString &id);
    // The stored language read straight from the settings box of `directory`, for a start whose init
    // failed; none when that box cannot be opened either.
    [[nodiscard]] static std::optional<QString> storedLocale(const QString &directory);
    // Writes `password` back under the profile (none removes it), after a later step failed. Never throws:
    // the caller reports the first failure.
    QCoro::Task<void> restorePassword(QString id, std::optional<QString> password);

    [[nodiscard]] std::optional<QString> activeProfileId() const;
    QCoro::Task<void> setActiveProfileId(std::optional<QString> id);

    // Window geometry.
    [[nodiscard]] std::optional<double> windowX() const;
    [[nodiscard]] std::optional<double> windowY() const;
    [[nodiscard]] std::optional<double> windowW() const;
    [[nodiscard]] std::optional<double> windowH() const;
    QCoro::Task<void> setWindowRect(double x, double y, double w, double h);

    // Settings; a value stored with another kind than the key's reads as absent.
    [[nodiscard]] std::optional<QString> themeMode() const;
    [[nodiscard]] std::optional<QString> locale() const;
    [[nodiscard]] std::optional<QString> viewMode() const;
    [[nodiscard]] std::optional<QString> displayFormat() const;
    [[nodiscard]] std::optional<QString> msgDisplayMode() const;
    [[nodiscard]] std::optional<double> treeFontSize() const;
    [[nodiscard]] std::optional<QString> flashStyle() const;
    [[nodiscard]] std::optional<QString> flashColor() const;
    [[nodiscard]] std::optional<QString> flashBg() const;
    [[nodiscard]] bool saveWindowSize() const;
    [[nodiscard]] bool saveWindowPos() const;

    QCoro::Task<void> setThemeMode(QString value);
    QCoro::Task<void> setLocale(std::optional<QString> value);
    QCoro::Task<void> setViewMode(QString value);
    QCoro::Task<void> setDisplayFormat(QString value);
    QCoro::Task<void> setMsgDisplayMode(QString value);
    QCoro::Task<void> setTreeFontSize(double value);
    QCoro::Task<void> setFlashStyle(QString value);
    QCoro::Task<void> setFlashColor(QString value);
    QCoro::Task<void> setFlashBg(QString value);
    QCoro::Task<void> setSaveWindowSize(bool value);
    QCoro::Task<void> setSaveWindowPos(bool value);

    // The open boxes, for tests and tools that inspect the raw entries.
    [[nodiscard]] box::Box &profilesBox() const { return *m_profiles; }
    [[nodiscard]] box::Box &settingsBox() const { return *m_settings; }

private:
    [[nodiscard]] std::optional<QString> textSetting(const QString &key) const;
    [[nodiscard]] std::optional<double> numberSetting(const QString &key) const;
    [[nodiscard]] bool boolSetting(const QString &key) const;
    QCoro::Task<void> putSetting(QString key, box::Value value);

    QString m_directory;
    SecretStore &m_secrets;
    std::unique_ptr<box::Box> m_profiles;
    std::unique_ptr<box::Box> m_subscriptions;
    std::unique_ptr<box::Box> m_settings;
    QList<box::Recovery> m_recoveries;
};
