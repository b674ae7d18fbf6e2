// Replays arbitrary bytes as a box log: it must never crash, read out of bounds or report a frame, a damaged
// stretch or a skipped frame outside the input or overlapping another.
#include "services/box/frame_codec.h"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        // Read frames follow each other in order without overlap.
        std::vector<std::pair<qint64, qint64>> frames;
        const box::ReplayResult result = box::replayFrames(bytes, [&frames](box::Frame &&frame) {
            if (frame.length < 8 || (!frames.empty() && frame.offset < frames.back().second))
                std::abort();
            frames.emplace_back(frame.offset, frame.offset + frame.length);
        });
        if (!frames.empty() && frames.back().second > bytes.size())
            std::abort();
        // Damaged stretches lie in order inside the input, between the frames read.
        qint64 stretchEnd = 0;
        for (const box::DamagedStretch &stretch : result.damaged) {
            if (stretch.start < stretchEnd || stretch.end <= stretch.start || stretch.end > bytes.size())
                std::abort();
            for (const auto &[start, end] : frames) {
                if (start < stretch.end && stretch.start < end)
                    std::abort();
            }
            stretchEnd = stretch.end;
        }
        for (const qint64 skipped : result.skipped) {
            if (skipped < 0 || skipped >= bytes.size())
                std::abort();
        }
    } catch (const box::BoxError &) {
        // Unknown key kinds and value types are reported, not crashed on.
    }
    return 0;
}
