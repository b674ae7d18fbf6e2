#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Re-writes the JSON value in `json` (UTF-8) with a two-space indent, one member or element per line,
// members in their written order, scalars spelled as the JSON codec writes them. Works from parse events
// without building the value, so nesting depth costs no stack.
// Stops once `maxBytes` of output exist: with `parseToEnd` it still reads the rest to reject invalid
// input; without, it returns what it has. `inputIsPrefix` accepts an input that ends inside the value.
// Returns nothing when the text is not JSON.
[[nodiscard]] std::optional<std::string> reindentJson(std::string_view json, std::size_t maxBytes = std::string::npos,
                                                      bool parseToEnd = true, bool inputIsPrefix = false);
