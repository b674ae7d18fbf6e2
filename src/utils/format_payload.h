#pragma once

#include "models/settings_enums.h"

#include <QByteArray>
#include <QString>

using Settings::DisplayFormat;

// Payloads up to this size are judged whole by bounded formatting; longer ones by this many leading bytes.
inline constexpr qsizetype previewLookAhead = 64 * 1024;

// The one renderer of payload bytes as text: raw (UTF-8 when the bytes are valid UTF-8, else one character per byte),
// json (re-written with a two-space indent, or the raw text when it does not parse), binary (a hex dump, 16 bytes per
// line). Never fails. The indented JSON text is bounded: when it would grow beyond jsonTextLimit(payload size) bytes
// (deep nesting indents every line further), or memory runs out, the json format gives the raw text.
[[nodiscard]] QString formatPayload(const QByteArray &payload, DisplayFormat format);
// The most bytes of indented JSON formatPayload writes for a payload of `payloadSize` bytes.
[[nodiscard]] qsizetype jsonTextLimit(qsizetype payloadSize);

// A leading part of formatPayload's text, and whether the text goes on after it.
struct BoundedText {
    QString text;
    bool cut = false;
};

// The first `maxLines` lines of formatPayload's text, at most `maxChars` characters of them (a character outside the
// basic plane is never split): when more text follows the line feed that ends the last of those lines, the text stops
// before that line feed. Works from no more of the payload than the result needs; payloads longer than previewLookAhead
// are judged (UTF-8 or not, JSON or not) by their leading bytes.
[[nodiscard]] BoundedText formatPayloadLines(const QByteArray &payload, DisplayFormat format, qsizetype maxLines,
                                             qsizetype maxChars);

// The one-line preview of a tree row: formatPayload's text with every line feed replaced by " ⏎ ", at most `maxChars`
// characters, computed like formatPayloadLines.
[[nodiscard]] BoundedText payloadPreview(const QByteArray &payload, DisplayFormat format, qsizetype maxChars);
