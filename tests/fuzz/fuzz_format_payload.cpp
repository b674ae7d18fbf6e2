// Renders arbitrary payload bytes in the three display formats, whole and bounded. Nothing may crash; for payloads
// judged whole, the bounded text is the head of the whole text and the preview its first line, as the views show them.
#include "support/expected_lines.h"
#include "utils/format_payload.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Four leading bytes choose the bounds and, rarely (it is slow), a payload stretched beyond the look-ahead;
    // the rest is the payload.
    if (size < 4)
        return 0;
    const qsizetype maxLines = data[1] % 64 + 1;
    const qsizetype maxChars = (data[2] | (data[3] << 8)) % 4096 + 1;
    QByteArray payload(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    switch (data[0] % 32) {
    case 30: // white space before the value, as much as the look-ahead holds
        payload.prepend(QByteArray(previewLookAhead, ' '));
        break;
    case 31: // the bytes over and over, past the look-ahead
        if (!payload.isEmpty())
            payload = payload.repeated(previewLookAhead / payload.size() + 2);
        break;
    default:
        break;
    }
    const bool whole = payload.size() <= previewLookAhead;

    for (const auto format : {DisplayFormat::raw, DisplayFormat::json, DisplayFormat::binary}) {
        const BoundedText lines = formatPayloadLines(payload, format, maxLines, maxChars);
        check(lines.text.size() <= maxChars);
        // Beyond the look-ahead the bounded forms judge the payload by its head, the whole text by all of it.
        if (!whole)
            continue;
        const BoundedText preview = payloadPreview(payload, format, maxChars);
        const QString full = formatPayload(payload, format);
        const BoundedText expected = expectedLines(full, maxLines, maxChars);
        check(lines.text == expected.text && lines.cut == expected.cut);
        const BoundedText expectedPreview =
            expectedLines(QString(full).replace(u'\n', QStringLiteral(" \u23CE ")), 1, maxChars);
        check(preview.text == expectedPreview.text && preview.cut == expectedPreview.cut);
    }
    return 0;
}
