#pragma once

#include "models/settings_enums.h"

#include <QByteArray>
#include <QString>

using Settings::DisplayFormat;

// Payloads up to this size are judged whole by previews; longer ones by this many leading bytes.
inline constexpr qsizetype previewLookAhead = 64 * 1024;

// The one renderer of payload bytes as text: raw (UTF-8 when the bytes are valid UTF-8, else one
// character per byte), json (re-written with a two-space indent, or the raw text when it does not parse),
// binary (a hex dump, 16 bytes per line). Never fails.
[[nodiscard]] QString formatPayload(const QByteArray &payload, DisplayFormat format);

// The one-line preview of a tree row: formatPayload's text with every line feed replaced by " ⏎ ",
// cut to `maxChars` characters, computed from no more of the payload than those characters need.
// Payloads longer than previewLookAhead are judged (UTF-8 or not, JSON or not) by their leading bytes.
[[nodiscard]] QString payloadPreview(const QByteArray &payload, DisplayFormat format, qsizetype maxChars);
