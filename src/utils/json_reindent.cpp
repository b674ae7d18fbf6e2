#include "utils/json_reindent.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// A string in quotes, escaped as the codec escapes it when it writes UTF-8: the quote, the backslash and
// the control characters, with the short forms where JSON has them.
void appendQuoted(std::string &out, const std::string &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Receives the parser's events and writes the indented text.
class IndentingWriter
{
public:
    IndentingWriter(std::size_t maxBytes, bool parseToEnd)
        : m_maxBytes(maxBytes)
        , m_parseToEnd(parseToEnd)
    {
    }

    bool null()
    {
        return scalar([this] { m_out += "null"; });
    }
    bool boolean(bool value)
    {
        return scalar([&] { m_out += value ? "true" : "false"; });
    }
    bool number_integer(Json::number_integer_t value)
    {
        return scalar([&] { appendInteger(value); });
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return scalar([&] { appendInteger(value); });
    }
    // Floating-point spelling is the codec's own.
    bool number_float(Json::number_float_t value, const Json::string_t &)
    {
        return scalar([&] { m_out += Json(value).dump(); });
    }
    bool string(Json::string_t &value)
    {
        return scalar([&] { appendQuoted(m_out, value); });
    }
    bool binary(Json::binary_t &) { return true; } // never produced from JSON text

    bool start_object(std::size_t) { return open('{'); }
    bool start_array(std::size_t) { return open('['); }
    bool end_object() { return close('}'); }
    bool end_array() { return close(']'); }

    bool key(Json::string_t &name)
    {
        if (full())
            return m_parseToEnd;
        separate();
        appendQuoted(m_out, name);
        m_out += ": ";
        m_afterKey = true;
        return true;
    }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &)
    {
        m_errorAt = position;
        return false;
    }

    [[nodiscard]] std::string &text() { return m_out; }
    [[nodiscard]] std::optional<std::size_t> errorAt() const { return m_errorAt; }

private:
    // The output budget is spent: stop writing (and stop parsing unless the whole input must be checked).
    [[nodiscard]] bool full() const { return m_out.size() >= m_maxBytes; }

    // Line break and indent before a member or element; nothing for the top-level value or after a key.
    void separate()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (m_hasMembers.empty())
            return;
        m_out += m_hasMembers.back() ? ",\n" : "\n";
        m_hasMembers.back() = true;
        m_out.append(m_hasMembers.size() * 2, ' ');
    }

    template <typename Write>
    bool scalar(Write write)
    {
        if (full())
            return m_parseToEnd;
        separate();
        write();
        return true;
    }

    template <typename Integer>
    void appendInteger(Integer value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_out.append(digits, end);
    }

    bool open(char bracket)
    {
        if (full())
            return m_parseToEnd;
        separate();
        m_out += bracket;
        m_hasMembers.push_back(false);
        return true;
    }

    bool close(char bracket)
    {
        if (full())
            return m_parseToEnd;
        const bool hadMembers = m_hasMembers.back();
        m_hasMembers.pop_back();
        if (hadMembers) {
            m_out += '\n';
            m_out.append(m_hasMembers.size() * 2, ' ');
        }
        m_out += bracket;
        return true;
    }

    std::string m_out;
    std::vector<bool> m_hasMembers; // per open object or array: whether a member was written yet
    bool m_afterKey = false;
    std::optional<std::size_t> m_errorAt;
    std::size_t m_maxBytes;
    bool m_parseToEnd;
};

} // namespace

std::optional<std::string> reindentJson(std::string_view json, std::size_t maxBytes, bool parseToEnd,
                                        bool inputIsPrefix)
{
    IndentingWriter writer(maxBytes, parseToEnd);
    try {
        Json::sax_parse(json.data(), json.data() + json.size(), &writer);
    } catch (const Json::exception &) {
        return std::nullopt;
    }
    if (const auto errorAt = writer.errorAt()) {
        // The parser reports the end of input one past the last character.
        if (!inputIsPrefix || *errorAt < json.size())
            return std::nullopt;
    }
    return std::move(writer.text());
}
