#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The preference enumerations. Each is stored under its member name exactly as declared, and the member
// order is the order in which the settings screen offers the members. QML reaches the lower-case members
// only by their scoped names: `Settings.AppTheme.dark`.
namespace Settings {
Q_NAMESPACE
QML_ELEMENT

// Colour theme; `system` follows the desktop's light or dark preference.
enum class AppTheme { system, light, dark };
Q_ENUM_NS(AppTheme)

// Message view of the workspace: topic tree or message panels.
enum class ViewMode { tree, list };
Q_ENUM_NS(ViewMode)

// How payloads are rendered.
enum class DisplayFormat { raw, json, binary };
Q_ENUM_NS(DisplayFormat)

// Whether the message views show every message or only the newest per topic.
enum class MessageDisplayMode { stream, latest };
Q_ENUM_NS(MessageDisplayMode)

// Strength of the highlight on topic rows that receive a message; `off` shows none.
enum class FlashStyle { off, subtle, normal, strong };
Q_ENUM_NS(FlashStyle)

// A highlight colour; flashColorArgb gives the colour each member stands for.
enum class FlashColorChoice { cyan, green, yellow, orange, red, purple, pink, white };
Q_ENUM_NS(FlashColorChoice)

// The 32-bit ARGB colour of a highlight colour choice.
[[nodiscard]] QRgb flashColorArgb(FlashColorChoice choice);

// The stored name of a member.
template<typename E>
[[nodiscard]] QString enumName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// Why `value` is no member of its enumeration (a number from QML that names none); empty for a member.
template<typename E>
[[nodiscard]] QString memberRefusal(E value)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    if (meta.valueToKey(int(value)))
        return {};
    return QStringLiteral("%1 is no member of %2").arg(int(value)).arg(QLatin1String(meta.name()));
}

// The first member, in declaration order, whose name equals `name` exactly; none when no member does.
template<typename E>
[[nodiscard]] std::optional<E> enumFromName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (*name == QLatin1String(meta.key(i)))
            return E(meta.value(i));
    }
    return std::nullopt;
}

} // namespace Settings
