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
    // The fewest significant digits that "%.*g" reads back from as the
    // same double. No fewer than those of the shortest form that reads
    // back at all (std::to_chars's), which are counted first; more where
    // "%.*g"'s own rounding to that many misses (17 always do).
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    char* exponent = std::find(text, end, 'e');
    int digits = static_cast<int>(std::count_if(text, exponent, [](char c) { return c >= '0' && c <= '9'; }));
    for (;; ++digits) {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
        double back = 0;
        (void)std::from_chars(text, end, back);
        if (back == value || digits >= 17) {
            break;
        }
    }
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
