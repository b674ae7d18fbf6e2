#include "utils/format_payload.h"

#include "utils/json_reindent.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

namespace {

constexpr int kDumpBytesPerLine = 16;
// Offset digits, two spaces, 16 columns of three, the gap after the 8th, one space, the line feed.
constexpr qsizetype kDumpLineOverhead = 2 + kDumpBytesPerLine * 3 + 1 + 1 + 1;
// The shortest dump line with its line feed.
constexpr qsizetype kShortestDumpLine = 4 + kDumpLineOverhead + 1;
const QString kLineBreakMark = QStringLiteral(" \u23CE ");
// The most leading bytes the bounded json format parses.
constexpr qsizetype kJsonLinesRead = 4 * previewLookAhead;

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

// The leading bytes that decode to at least `chars` characters (all of them when fewer), never cutting a UTF-8
// sequence; `more` tells whether bytes were left.
QString decodePrefix(QByteArrayView payload, bool utf8, qsizetype chars, bool &more)
{
    // UTF-8 spends at most three bytes on a character; four on a pair of them.
    qsizetype cut = std::min(payload.size(), utf8 ? chars * 3 + 4 : chars);
    while (utf8 && cut < payload.size() && isContinuation(uchar(payload.at(cut))))
        --cut;
    more = cut < payload.size();
    return decode(payload.first(cut), utf8);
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

// Cuts `text`, a leading part of a formatted text, to the first `maxLines` lines and `maxChars` characters. `more`
// tells whether the formatted text goes on after `text`.
BoundedText limitLines(QString text, qsizetype maxLines, qsizetype maxChars, bool more)
{
    qsizetype lineFeeds = 0;
    for (qsizetype i = 0, end = std::min(text.size(), maxChars); i < end; ++i) {
        if (text.at(i) != u'\n' || ++lineFeeds < maxLines)
            continue;
        // The last line feed of the formatted text ends its last line and is kept with it.
        if (more || i + 1 < text.size()) {
            text.truncate(i);
            return {std::move(text), true};
        }
    }
    if (text.size() > maxChars) {
        text.truncate(maxChars > 0 && text.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : maxChars);
        more = true;
    }
    return {std::move(text), more};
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

// A preview's text: `text` with each line feed replaced by the line-break mark, at most `maxChars` long.
BoundedText oneLine(const BoundedText &text, qsizetype maxChars)
{
    QString line;
    line.reserve(std::min(maxChars, text.text.size() * 3));
    bool more = text.cut;
    for (const QChar c : text.text) {
        if (line.size() >= maxChars) {
            more = true;
            break;
        }
        if (c == u'\n')
            line += kLineBreakMark;
        else
            line += c;
    }
    if (line.size() > maxChars) {
        line.truncate(maxChars);
        more = true;
    }
    if (more && !line.isEmpty() && line.back().isHighSurrogate())
        line.chop(1);
    return {std::move(line), more};
}

// The json format of a payload longer than the look-ahead, from as few leading bytes as the limits need: the leading
// bytes are read again, twice as many each time, while the text falls short of the limits, but never more than
// kJsonLinesRead of them. White space writes nothing: when that many bytes of it gave no text, the raw text is shown.
std::optional<BoundedText> jsonLines(QByteArrayView payload, bool utf8, qsizetype maxLines, qsizetype maxChars)
{
    JsonLimits limits;
    // UTF-8 spends at most three bytes on a character.
    limits.maxBytes = size_t(maxChars) * 3 + 1;
    limits.maxLineFeeds = size_t(maxLines);
    limits.parseToEnd = false;
    for (qsizetype read = previewLookAhead;; read *= 2) {
        const bool whole = read >= payload.size();
        limits.inputIsPrefix = !whole;
        QByteArray storage;
        const auto json =
            reindentJson(jsonSource(payload.first(std::min(read, payload.size())), utf8, storage), limits);
        if (!json)
            return std::nullopt;
        if (json->stopped || whole || json->text.size() >= limits.maxBytes || read >= kJsonLinesRead) {
            if (json->text.empty())
                return std::nullopt;
            return limitLines(QString::fromStdString(json->text), maxLines, maxChars, !whole || json->stopped);
        }
    }
}

} // namespace

qsizetype jsonTextLimit(qsizetype payloadSize)
{
    return std::max<qsizetype>(1 << 20, 8 * payloadSize);
}

QString formatPayload(const QByteArray &payload, DisplayFormat format)
{
    if (payload.isEmpty())
        return {};
    if (format == DisplayFormat::binary)
        return hexDump(payload, payload.size());

    const bool utf8 = isValidUtf8(payload, false);
    if (format == DisplayFormat::json) {
        try {
            JsonLimits limits;
            limits.maxBytes = size_t(jsonTextLimit(payload.size())) + 1;
            limits.parseToEnd = false;
            QByteArray storage;
            const auto json = reindentJson(jsonSource(payload, utf8, storage), limits);
            if (json && json->text.size() < limits.maxBytes && !json->stopped)
                return QString::fromStdString(json->text);
        } catch (const std::bad_alloc &) {
            // The raw text below needs far less.
        }
    }
    return decode(payload, utf8);
}

BoundedText formatPayloadLines(const QByteArray &payload, DisplayFormat format, qsizetype maxLines, qsizetype maxChars)
{
    if (payload.isEmpty() || maxLines <= 0 || maxChars <= 0)
        return {QString(), !payload.isEmpty()};
    if (format == DisplayFormat::binary) {
        const qsizetype totalLines = (payload.size() + kDumpBytesPerLine - 1) / kDumpBytesPerLine;
        const qsizetype lines = std::min({maxLines, totalLines, maxChars / kShortestDumpLine + 1});
        return limitLines(hexDump(payload, lines), maxLines, maxChars, lines < totalLines);
    }

    const bool whole = payload.size() <= previewLookAhead;
    const QByteArrayView judged = QByteArrayView(payload).first(std::min(payload.size(), previewLookAhead));
    const bool utf8 = isValidUtf8(judged, !whole);
    if (format == DisplayFormat::json) {
        if (whole) {
            JsonLimits limits;
            limits.maxBytes = size_t(maxChars) * 3 + 1;
            limits.maxLineFeeds = size_t(maxLines);
            QByteArray storage;
            if (const auto json = reindentJson(jsonSource(payload, utf8, storage), limits))
                return limitLines(QString::fromStdString(json->text), maxLines, maxChars, json->stopped);
        } else if (auto json = jsonLines(payload, utf8, maxLines, maxChars)) {
            return std::move(*json);
        }
    }
    bool more = false;
    QString text = decodePrefix(payload, utf8, maxChars, more);
    return limitLines(std::move(text), maxLines, maxChars, more);
}

BoundedText payloadPreview(const QByteArray &payload, DisplayFormat format, qsizetype maxChars)
{
    // Every line but the last brings a line-break mark, so this many lines fill the preview.
    return oneLine(formatPayloadLines(payload, format, maxChars / kLineBreakMark.size() + 2, maxChars), maxChars);
}
