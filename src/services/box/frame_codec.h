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

// Bytes of the log that hold no whole frame: from where a frame's length or checksum is wrong up to the next
// whole frame, or to the end of the log.
struct DamagedStretch {
    qint64 start = 0;
    qint64 end = 0;
};

// Result of replaying a log: its damaged stretches, the offsets of frames that were skipped because their
// key or value does not fit its layout, and how many valid frames were read after the first of either.
struct ReplayResult {
    std::vector<DamagedStretch> damaged;
    std::vector<qint64> skipped;
    int readAfterDamage = 0;

    // Where the first damaged stretch or skipped frame begins; the log's size when there is none.
    [[nodiscard]] qint64 firstDamage(qint64 size) const;
};

// Replays `bytes` from offset 0, calling `onFrame` for each valid frame. Where a frame's length or checksum
// is wrong, reading goes on at the next offset where a whole frame with a matching checksum begins (a
// CRC-32 that matches by chance is a one in four billion event). A frame with a valid checksum whose key or
// value does not fit its layout is skipped: its length can be trusted, so the frames after it are read.
// Throws FrameError for a checksummed frame with an unknown key kind or value type.
ReplayResult replayFrames(const QByteArray &bytes, const std::function<void(Frame &&)> &onFrame);

} // namespace box
