#include "utils/format_payload.h"

#include "utils/json_reindent.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr int kDumpBytesPerLine = 16;
// Offset digits, two spaces, 16 columns of three, the gap after the 8th, one space, the line feed.
constexpr qsizetype kDumpLineOverhead = 2 + kDumpBytesPerLine * 3 + 1 + 1 + 1;
// The shortest dump line with its line feed replaced.
constexpr qsizetype kShortestPreviewLine = 4 + kDumpLineOverhead - 1 + 1 + 3;
const QString kLineBreakMark = QStringLiteral(" \u23CE ");

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). With `mayBeCut`, a sequence
// that the end of the data interrupts counts as valid.
bool isValidUtf8(QByteArrayView bytes, bool mayBeCut)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        for (int i = 1; i < length; ++i) {
            if (p + i == end)
                return mayBeCut;
            const unsigned char byte = p[i];
            if (i == 1 ? (byte < low || byte > high) : !isContinuation(byte))
                return false;
        }
        p += length;
    }
    return true;
}

QString decode(QByteArrayView bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// The leading bytes that decode to at least `chars` characters (all of them when fewer), never cutting
// a UTF-8 sequence.
QString decodePrefix(const QByteArray &payload, bool utf8, qsizetype chars)
{
    qsizetype cut = std::min(payload.size(), utf8 ? chars * 4 : chars);
    while (utf8 && cut < payload.size() && isContinuation(uchar(payload.at(cut))))
        --cut;
    return decode(QByteArrayView(payload).first(cut), utf8);
}

// The text the json format parses: the payload itself when it is UTF-8, else its one-character-per-byte
// decoding in UTF-8.
std::string_view jsonSource(QByteArrayView payload, bool utf8, QByteArray &storage)
{
    if (!utf8) {
        storage = QString::fromLatin1(payload).toUtf8();
        return {storage.constData(), size_t(storage.size())};
    }
    return {payload.constData(), size_t(payload.size())};
}

QString hexDump(const QByteArray &payload, qsizetype maxLines)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    const qsizetype lines = std::min(maxLines, (payload.size() + kDumpBytesPerLine - 1) / kDumpBytesPerLine);
    const qsizetype bytes = std::min(payload.size(), lines * kDumpBytesPerLine);

    const auto offsetDigits = [](qsizetype offset) {
        int digits = 4;
        while (digits < 16 && (quint64(offset) >> (4 * digits)) != 0)
            ++digits;
        return digits;
    };
    qsizetype size = bytes + lines * kDumpLineOverhead;
    for (qsizetype line = 0; line < lines; ++line)
        size += offsetDigits(line * kDumpBytesPerLine);

    QString text(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const auto *data = reinterpret_cast<const unsigned char *>(payload.constData());
    for (qsizetype offset = 0; offset < bytes; offset += kDumpBytesPerLine) {
        for (int digit = offsetDigits(offset) - 1; digit >= 0; --digit)
            *out++ = kHex[(quint64(offset) >> (4 * digit)) & 0xF];
        *out++ = u' ';
        *out++ = u' ';
        const int count = int(std::min<qsizetype>(kDumpBytesPerLine, bytes - offset));
        for (int column = 0; column < kDumpBytesPerLine; ++column) {
            if (column < count) {
                *out++ = kHex[data[offset + column] >> 4];
                *out++ = kHex[data[offset + column] & 0xF];
            } else {
                *out++ = u' ';
                *out++ = u' ';
            }
            *out++ = u' ';
            if (column == 7)
                *out++ = u' ';
        }
        *out++ = u' ';
        for (int column = 0; column < count; ++column) {
            const unsigned char byte = data[offset + column];
            *out++ = byte >= 32 && byte <= 126 ? char16_t(byte) : u'.';
        }
        *out++ = u'\n';
    }
    return text;
}

// `text` with each line feed replaced by the line-break mark, at most `maxChars` long.
QString oneLine(const QString &text, qsizetype maxChars)
{
    QString line;
    line.reserve(std::min(maxChars, text.size() * 3));
    for (const QChar c : text) {
        if (line.size() >= maxChars)
            break;
        if (c == u'\n')
            line += kLineBreakMark;
        else
            line += c;
    }
    line.truncate(maxChars);
    return line;
}

} // namespace

QString formatPayload(const QByteArray &payload, DisplayFormat format)
{
    if (payload.isEmpty())
        return {};
    if (format == DisplayFormat::binary)
        return hexDump(payload, payload.size());

    const bool utf8 = isValidUtf8(payload, false);
    if (format == DisplayFormat::json) {
        QByteArray storage;
        if (const auto json = reindentJson(jsonSource(payload, utf8, storage)))
            return QString::fromStdString(*json);
    }
    return decode(payload, utf8);
}

QString payloadPreview(const QByteArray &payload, DisplayFormat format, qsizetype maxChars)
{
    if (payload.isEmpty() || maxChars <= 0)
        return {};
    if (format == DisplayFormat::binary)
        return oneLine(hexDump(payload, maxChars / kShortestPreviewLine + 1), maxChars);

    const bool whole = payload.size() <= previewLookAhead;
    const QByteArrayView judged = QByteArrayView(payload).first(std::min(payload.size(), previewLookAhead));
    const bool utf8 = isValidUtf8(judged, !whole);
    if (format == DisplayFormat::json) {
        QByteArray storage;
        // UTF-8 is at most four bytes a character; a line feed only lengthens the line.
        const auto json = reindentJson(jsonSource(utf8 ? QByteArrayView(payload) : judged, utf8, storage),
                                       size_t(maxChars) * 4, whole, !whole);
        if (json)
            return oneLine(QString::fromStdString(*json), maxChars);
    }
    return oneLine(decodePrefix(payload, utf8, maxChars), maxChars);
}
