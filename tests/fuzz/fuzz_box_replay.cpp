// Replays arbitrary bytes as a box log: it must never crash, read out of bounds or report a valid end
// or a skipped frame outside the input.
#include "services/box/frame_codec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        // Read and skipped frames follow each other without overlap inside the valid part.
        qint64 expectedOffset = 0;
        const box::ReplayResult result = box::replayFrames(bytes, [&expectedOffset](box::Frame &&frame) {
            if (frame.offset < expectedOffset || frame.length < 8)
                std::abort();
            expectedOffset = frame.offset + frame.length;
        });
        if (result.validEnd < expectedOffset || result.validEnd > bytes.size())
            std::abort();
        for (const qint64 skipped : result.skipped) {
            if (skipped < 0 || skipped >= result.validEnd)
                std::abort();
        }
    } catch (const box::BoxError &) {
        // Unknown key kinds and value types are reported, not crashed on.
    }
    return 0;
}
