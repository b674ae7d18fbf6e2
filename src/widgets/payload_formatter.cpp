/*
 * Passes QML's integer formats, clamped to DisplayFormat's range, on to formatPayload and
 * formatPayloadLines, and wraps the line-bounded result in a map with text and cut keys.
 */
#include "widgets/payload_formatter.h"

#include "widgets/message_list_model.h"

#include <algorithm>

namespace {
DisplayFormat displayFormat(int format)
{
    return DisplayFormat(std::clamp(format, int(DisplayFormat::raw), int(DisplayFormat::binary)));
}
} // namespace

PayloadFormatter::PayloadFormatter(QObject *parent)
    : QObject(parent)
{
}

QString PayloadFormatter::format(const QByteArray &payload, int format) const
{
    return formatPayload(payload, displayFormat(format));
}

QVariantMap PayloadFormatter::formatLines(const QByteArray &payload, int format, int maxLines, int maxChars) const
{
    // A negative maxChars means 256 per line, so 12 lines give 3072; a negative maxLines counts as
    // zero here.
    const qsizetype chars =
        maxChars >= 0 ? maxChars : qsizetype(std::max(maxLines, 0)) * MessageListModel::charsPerLine;
    const BoundedText text = formatPayloadLines(payload, displayFormat(format), maxLines, chars);
    return {{QStringLiteral("text"), text.text}, {QStringLiteral("cut"), text.cut}};
}
