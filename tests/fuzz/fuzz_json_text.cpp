// Re-formats arbitrary text the way the publish controls do. Text that is not JSON comes back unchanged; JSON
// comes back as the same value, and re-formatting it again changes nothing.
#include "widgets/json_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Json = nlohmann::ordered_json;
    if (size == 0)
        return 0;
    // The first byte picks how the rest becomes the editor's text: UTF-8 (as typed), or raw UTF-16 code units,
    // which may hold unpaired surrogates (as pasted).
    const auto *bytes = reinterpret_cast<const char *>(data + 1);
    const auto length = qsizetype(size - 1);
    QString text;
    if (data[0] & 1) {
        text.resize(length / 2);
        std::memcpy(text.data(), bytes, size_t(length / 2) * 2);
    } else {
        text = QString::fromUtf8(bytes, length);
    }

    const QString result = JsonText::beautify(text);
    const std::string input = text.trimmed().toStdString();
    if (!Json::accept(input)) {
        if (result != text)
            std::abort();
        return 0;
    }
    if (Json::parse(result.toStdString()) != Json::parse(input) || JsonText::beautify(result) != result)
        std::abort();
    return 0;
}
