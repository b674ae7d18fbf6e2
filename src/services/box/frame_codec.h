#pragma once

#include "services/box/box.h"

#include <QByteArray>
#include <functional>
#include <string>
#include <vector>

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

// A checksummed frame of a kind this program cannot read; `offset` is where the frame starts.
class FrameError : public BoxError {
public:
    FrameError(UserText text, qint64 offset)
        : BoxError(std::move(text))
        , offset(offset)
    {
    }
    qint64 offset;
};

// Result of replaying a log: where the valid frames end, whether a damaged tail follows, and the offsets
// of frames that were skipped because their key or value does not fit its layout.
struct ReplayResult {
    qint64 validEnd = 0;
    bool damaged = false;
    std::vector<qint64> skipped;
};

// Replays `bytes` from offset 0, calling `onFrame` for each valid frame, and stops at the first frame
// whose length or checksum is wrong. A frame with a valid checksum whose key or value does not fit its
// layout is skipped: its length can be trusted, so the frames after it are read. Throws FrameError for a
// checksummed frame with an unknown key kind or value type.
ReplayResult replayFrames(const QByteArray &bytes, const std::function<void(Frame &&)> &onFrame);

} // namespace box
