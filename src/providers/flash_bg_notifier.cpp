#include "providers/flash_bg_notifier.h"

#include "services/storage_service.h"

namespace {
const QString kOff = QStringLiteral("off");
}

FlashBgNotifier::FlashBgNotifier(StorageService &storage, QObject *parent)
    : SettingHolder(storage, build(storage), parent)
{
}

std::optional<Settings::FlashColorChoice> FlashBgNotifier::build(const StorageService &storage)
{
    const auto stored = storage.flashBg();
    if (!stored || *stored == kOff)
        return std::nullopt;
    return Settings::enumFromName<Settings::FlashColorChoice>(stored).value_or(Settings::FlashColorChoice::cyan);
}

QVariant FlashBgNotifier::choice() const
{
    return value() ? QVariant(int(*value())) : QVariant();
}

QColor FlashBgNotifier::color() const
{
    return value() ? QColor::fromRgba(Settings::flashColorArgb(*value())) : QColor(Qt::transparent);
}

void FlashBgNotifier::set(const QVariant &choice)
{
    if (choice.isNull()) {
        launch(assign(std::nullopt));
        return;
    }
    bool isNumber = false;
    const int member = choice.toInt(&isNumber);
    // Anything but a member's number (a name, a text) is refused as no member.
    launch(assign(Settings::FlashColorChoice(isNumber ? member : -1)));
}

QString FlashBgNotifier::refusal(const std::optional<Settings::FlashColorChoice> &choice) const
{
    return choice ? Settings::memberRefusal(*choice) : QString();
}

QCoro::Task<void> FlashBgNotifier::write(std::optional<Settings::FlashColorChoice> choice)
{
    return storage().setFlashBg(choice ? Settings::enumName(*choice) : kOff);
}
