#pragma once

#include "services/box/box.h"

#include <QByteArray>
#include <functional>

namespace box {

// One decoded frame: its key, its value (none for a deletion) and where it lies in the file.
struct Frame {
    Key key;
    std::optional<Value> value;
    qint64 offset = 0;
    qint64 length = 0;
};

// Encodes one frame: length, key, optional value, CRC-32. Throws BoxError for a text key over 255 bytes
// or an unsupported value.
[[nodiscard]] QByteArray encodeFrame(const Key &key, const std::optional<Value> &value);

// Result of replaying a log: where the valid frames end and whether a damaged tail follows.
struct ReplayResult {
    qint64 validEnd = 0;
    bool damaged = false;
};

// Replays `bytes` from offset 0, calling `onFrame` for each valid frame, and stops at the first invalid
// one. Throws BoxError for a checksummed frame with an unknown key kind or value type.
ReplayResult replayFrames(const QByteArray &bytes, const std::function<void(Frame &&)> &onFrame);

} // namespace box
