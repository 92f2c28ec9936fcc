#include "sine_table_check/render/json.hpp"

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
    // 17 significant digits read back as any double; most need fewer.
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        (void)std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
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
