// Reads arbitrary text as a stored profile record, the way the storage reads one back: text that is not JSON
// (or holds a number the codec cannot hold) is rejected by the parser, a record that is not a profile by a
// ProfileFormatError, and nothing else may escape. A record that reads writes back to a record that reads as
// the same profile.
#include "models/connection_profile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Json = nlohmann::ordered_json;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception &) {
        // Not JSON, or a number beyond what the codec holds: the storage skips the record.
        return 0;
    }
    try {
        const ConnectionProfile profile = ConnectionProfile::fromJson(document);
        const Json written = profile.toJson();
        if (ConnectionProfile::fromJson(Json::parse(written.dump())).toJson() != written)
            std::abort();
    } catch (const ProfileFormatError &) {
        // The reason names the member; the record stays unread.
    }
    return 0;
}
