#include "providers/tree_font_size_notifier.h"

#include "services/storage_service.h"

#include <algorithm>
#include <cmath>

TreeFontSizeNotifier::TreeFontSizeNotifier(StorageService &storage, QObject *parent)
    : SettingHolder(storage, build(storage), parent)
{
}

double TreeFontSizeNotifier::build(const StorageService &storage)
{
    const auto stored = storage.treeFontSize();
    return stored ? std::clamp(*stored, kMinimum, kMaximum) : kDefault;
}

QCoro::Task<void> TreeFontSizeNotifier::assign(double size)
{
    return SettingHolder::assign(std::clamp(size, kMinimum, kMaximum));
}

QCoro::Task<void> TreeFontSizeNotifier::write(double size)
{
    return storage().setTreeFontSize(size);
}

QString TreeFontSizeNotifier::refusal(const double &size) const
{
    return std::isnan(size) ? QStringLiteral("The tree font size is not a number") : QString();
}
