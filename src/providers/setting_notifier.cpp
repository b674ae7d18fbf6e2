#include "providers/setting_notifier.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcSettings, "torvik.settings", QtWarningMsg)

SettingNotifier::SettingNotifier(StorageService &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

void SettingNotifier::launch(QCoro::Task<void> write)
{
    // The returned task may be dropped: the coroutine frame lives until it has finished.
    finish(std::move(write));
}

QCoro::Task<void> SettingNotifier::finish(QCoro::Task<void> write)
{
    try {
        co_await write;
    } catch (const InvalidSetting &error) {
        // Refused before anything is written, so still inside the QML call.
        qCWarning(lcSettings) << "a setting was refused:" << error.what();
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(QJSValue::RangeError, QString::fromUtf8(error.what()));
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "a setting could not be saved:" << error.what();
    }
}
