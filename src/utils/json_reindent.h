#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How much of the indented text reindentJson writes, and how it treats its input.
struct JsonLimits {
    // Writing stops before the first value or bracket once the text holds this many bytes...
    std::size_t maxBytes = std::string::npos;
    // ... or this many line feeds.
    std::size_t maxLineFeeds = std::string::npos;
    // Once writing stopped, go on reading the input to reject invalid JSON; without, return what exists.
    bool parseToEnd = true;
    // Accept an input that ends inside the value (the leading bytes of a longer text). A string that the input cuts
    // short is written up to that point, without its closing quote.
    bool inputIsPrefix = false;
};

// The indented text, and whether writing stopped at a limit before the end of the value.
struct IndentedJson {
    std::string text;
    bool stopped = false;
};

// Re-writes the JSON value in `json` (UTF-8) with a two-space indent, one member or element per line, members in their
// written order, scalars spelled as the JSON codec writes them. Works from parse events without building the value, so
// nesting depth costs no stack. Returns nothing when the text is not JSON.
[[nodiscard]] std::optional<IndentedJson> reindentJson(std::string_view json, const JsonLimits &limits = {});
