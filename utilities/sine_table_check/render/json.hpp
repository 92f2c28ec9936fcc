// JSON text (RFC 8259) for the report that programs read: strings escaped,
// numbers with the digits that read back as the same double, and objects
// and arrays built a member at a time.
#ifndef SINE_TABLE_CHECK_RENDER_JSON_HPP
#define SINE_TABLE_CHECK_RENDER_JSON_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace sine_table_check {

// text, which must be UTF-8, as a JSON string: quotes, backslashes and
// control characters escaped.
std::string json_string(std::string_view text);

// The bytes of text as hexadecimal digits, two a byte, as a JSON string.
std::string json_hex(std::string_view text);

// A finite double with the fewest significant digits that read back as
// itself ("-0" for -0); null where it is not finite.
std::string json_number(double value);

std::string json_number(std::size_t value);

// An object or an array, a member at a time: each value is JSON text.
class JsonObject {
public:
    JsonObject& add(std::string_view key, const std::string& json);
    [[nodiscard]] std::string text() const
    {
        return "{" + members_ + "}";
    }

private:
    std::string members_;
};

class JsonArray {
public:
    JsonArray& add(const std::string& json);
    [[nodiscard]] std::string text() const
    {
        return "[" + elements_ + "]";
    }

private:
    std::string elements_;
};

} // namespace sine_table_check

#endif
