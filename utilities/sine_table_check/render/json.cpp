/*
 * Builds JSON by joining text: the functions return finished values, and JsonObject and JsonArray
 * put commas between such values, so that the text() of one can be a value in another.
 */
#include "sine_table_check/render/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sine_table_check {

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte from 0x80 on would be negative, pass for a control
        // character and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            (void)std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json_hex(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 0xF];
    }
    return out + "\"";
}

std::string json_number(double value)
{
    if (!std::isfinite(value)) {
        return "null";
    }
    // The shortest digits that read back as the same double, in whichever
    // of fixed and scientific notation is the shorter.
    char text[32];
    // The longest shortest form of a double has 24 characters, as -2.2250738585072014e-308 has, so
    // 32 always suffice.
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string json_number(std::size_t value)
{
    return std::to_string(value);
}

JsonObject& JsonObject::add(std::string_view key, const std::string& json)
{
    if (!members_.empty()) {
        members_ += ",";
    }
    // The value goes in unchecked, which json_report needs when it adds a lone "[" to leave an
    // array open.
    members_ += json_string(key) + ":" + json;
    return *this;
}

JsonArray& JsonArray::add(const std::string& json)
{
    if (!elements_.empty()) {
        elements_ += ",";
    }
    elements_ += json;
    return *this;
}

} // namespace sine_table_check
