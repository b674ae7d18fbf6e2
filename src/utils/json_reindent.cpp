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

// The length of `text` without a UTF-8 sequence that its end interrupts.
std::size_t completeUtf8Length(std::string_view text)
{
    const std::size_t end = text.size();
    std::size_t back = 0;
    while (back < 3 && back < end && (static_cast<unsigned char>(text[end - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == end)
        return end;
    const auto lead = static_cast<unsigned char>(text[end - 1 - back]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > back + 1 ? end - 1 - back : end;
}

// Receives the parser's events and writes the indented text.
class IndentingWriter
{
public:
    explicit IndentingWriter(const JsonLimits &limits)
        : m_limits(limits)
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
            return stop();
        separate();
        appendQuoted(m_out, name);
        m_out += ": ";
        m_afterKey = true;
        return true;
    }

    bool parse_error(std::size_t position, const std::string &lastToken, const nlohmann::detail::exception &)
    {
        m_errorAt = position;
        if (m_limits.inputIsPrefix && lastToken.starts_with('"'))
            m_cutString = lastToken;
        return false;
    }

    // The input ended inside a string (a value or a key): writes what it holds so far, as the string would be written,
    // without the closing quote. Nothing when the input ended elsewhere.
    void writeCutString()
    {
        if (!m_cutString)
            return;
        // An escape or a UTF-8 sequence the end of the input interrupted is left out.
        std::string_view token = *m_cutString;
        token = token.substr(0, completeUtf8Length(token));
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string closed(token);
            closed += '"';
            const Json value = Json::parse(closed, nullptr, false);
            if (value.is_string()) {
                if (full()) {
                    stop();
                    return;
                }
                separate();
                appendQuoted(m_out, value.get_ref<const std::string &>());
                m_out.pop_back();
                return;
            }
            // A pair of escapes for a character outside the basic plane may need both to go.
            const auto escape = token.rfind('\\');
            if (escape == std::string_view::npos || escape == 0)
                return;
            token = token.substr(0, escape);
        }
    }

    [[nodiscard]] std::string &text() { return m_out; }
    [[nodiscard]] bool stopped() const { return m_stopped; }
    [[nodiscard]] std::optional<std::size_t> errorAt() const { return m_errorAt; }

private:
    // The output budget is spent.
    [[nodiscard]] bool full() const
    {
        return m_out.size() >= m_limits.maxBytes || m_lineFeeds >= m_limits.maxLineFeeds;
    }
    // Writing ends here; parsing goes on only when the whole input must be checked.
    bool stop()
    {
        m_stopped = true;
        return m_limits.parseToEnd;
    }
    void lineFeed(std::size_t indent)
    {
        m_out += '\n';
        m_out.append(indent * 2, ' ');
        ++m_lineFeeds;
    }

    // Line break and indent before a member or element; nothing for the top-level value or after a key.
    void separate()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (m_hasMembers.empty())
            return;
        if (m_hasMembers.back())
            m_out += ',';
        m_hasMembers.back() = true;
        lineFeed(m_hasMembers.size());
    }

    template <typename Write>
    bool scalar(Write write)
    {
        if (full())
            return stop();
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
            return stop();
        separate();
        m_out += bracket;
        m_hasMembers.push_back(false);
        return true;
    }

    bool close(char bracket)
    {
        if (full())
            return stop();
        const bool hadMembers = m_hasMembers.back();
        m_hasMembers.pop_back();
        if (hadMembers)
            lineFeed(m_hasMembers.size());
        m_out += bracket;
        return true;
    }

    std::string m_out;
    std::vector<bool> m_hasMembers; // per open object or array: whether a member was written yet
    bool m_afterKey = false;
    std::optional<std::size_t> m_errorAt;
    // The string the end of a prefix input interrupted, as read: its opening quote and what follows.
    std::optional<std::string> m_cutString;
    std::size_t m_lineFeeds = 0;
    bool m_stopped = false;
    JsonLimits m_limits;
};

} // namespace

std::optional<IndentedJson> reindentJson(std::string_view json, const JsonLimits &limits)
{
    IndentingWriter writer(limits);
    try {
        Json::sax_parse(json.data(), json.data() + json.size(), &writer);
    } catch (const Json::exception &) {
        return std::nullopt;
    }
    if (const auto errorAt = writer.errorAt()) {
        // The parser reports the end of input one past the last character; an error at a character is the text's own.
        if (!limits.inputIsPrefix || *errorAt <= json.size())
            return std::nullopt;
        writer.writeCutString();
    }
    return IndentedJson{std::move(writer.text()), writer.stopped()};
}
