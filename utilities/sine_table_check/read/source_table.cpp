/*
 * Guesses the kind of a source from its first bytes, hands the file to the reader of that kind,
 * and settles what only the finished table can tell. Control runs through read_source: a reader
 * returns a SourceTable, then settle_source looks over all its values to choose a format and
 * describe the printing. SourceValues is the way entries get in; it keeps values and lines in
 * step, one of each per entry, and binary32 beside them where no type is declared. settle_source
 * relies on that, since it compares values and binary32 pair by pair.
 */
#include "sine_table_check/read/source_table.hpp"

#include "sine_table/source_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace sine_table_check {

using sine_table::SourceKind;

namespace {

// The first line of text that is neither blank nor a comment ("# ...").
std::string_view first_data_line(std::string_view text, std::size_t& end)
{
    std::size_t start = 0;
    while (start < text.size()) {
        // With no line end left, find gives npos and min makes it the text's size, so a last line
        // without a newline still counts and the next start ends the loop.
        end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] != '#') {
            return line;
        }
        start = end + 1;
    }
    end = text.size();
    return {};
}

// The fields of a line of a CSV, split at its delimiter.
std::vector<std::string_view> fields_of(std::string_view line, char delimiter)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(line.find(delimiter, start), line.size());
        std::string_view field = line.substr(start, end - start);
        while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
            field.remove_prefix(1);
        }
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t' || field.back() == '\r')) {
            field.remove_suffix(1);
        }
        // Empty fields are kept: "1,,2" gives three, and an empty line gives one empty field, so
        // the result is never empty.
        fields.push_back(field);
        if (end == line.size()) {
            return fields;
        }
        start = end + 1;
    }
}

// Whether lines of text are rows of a CSV: a header of words above
// numbers, or two fields in each row, as spreadsheets write angle,value.
bool looks_like_rows(std::string_view text)
{
    std::size_t end = 0;
    const std::string_view first = first_data_line(text, end);
    for (const char delimiter : {',', ';', '\t'}) {
        const std::vector<std::string_view> header = fields_of(first, delimiter);
        // A comma need not occur, so that a column of one field under a name, such as "sine", is
        // still taken for rows; the other delimiters count only where they split the line.
        if (header.size() < 2 && delimiter != ',') {
            continue;
        }
        const bool words = std::any_of(header.begin(), header.end(), [](std::string_view field) {
            return !field.empty() && !decimal_number(field, true);
        });
        if (words && header.size() <= 16) {
            return true;
        }
        // The second field must hold something: "0,0.5" may be an angle and its value, but "0," is
        // one entry of a list with its trailing comma.
        if (header.size() == 2 && !header[1].empty()) {
            // And the rows after it alike.
            std::string_view rest = text.substr(std::min(end + 1, text.size()));
            std::size_t next_end = 0;
            const std::string_view next = first_data_line(rest, next_end);
            return next.empty() || fields_of(next, delimiter).size() == 2;
        }
    }
    return false;
}

} // namespace

bool is_npy(const unsigned char* bytes, std::size_t size)
{
    // The size is tested first, so that memcmp never reads past a shorter block.
    return size >= 6 && std::memcmp(bytes, "\x93NUMPY", 6) == 0;
}

bool looks_like_text(const unsigned char* bytes, std::size_t size, bool whole)
{
    if (size == 0) {
        return false;
    }
    bool digit = false;
    for (std::size_t k = 0; k < size;) {
        const unsigned char c = bytes[k];
        if (c < 0x80) {
            if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) {
                return false;
            }
            digit = digit || (c >= '0' && c <= '9');
            ++k;
            continue;
        }
        // A character of UTF-8 (as in a comment's words), which the block
        // may cut at its end.
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        // n is 0 for a stray continuation byte and for C0 and C1, which could only start overlong
        // forms; above F4 lie no characters of Unicode.
        if (n == 0 || c > 0xF4) {
            return false;
        }
        // A character cut at the end is fine in a block with more of the file after it, but not
        // where the block is the whole file.
        if (k + n > size) {
            return !whole && digit;
        }
        for (std::size_t j = 1; j < n; ++j) {
            if ((bytes[k + j] & 0xC0) != 0x80) {
                return false;
            }
        }
        k += n;
    }
    // Text without a single digit has no numbers to read, so it is refused too.
    return digit;
}

SourceKind kind_of_text(const unsigned char* bytes, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{')) {
        return SourceKind::json;
    }
    // Braces are looked for before brackets because a C array has both: "s[4] = {0, 1}" is C,
    // while "s = [0, 1]" is Python and a bare "[0, 1]" was JSON above.
    if (text.find('{') != std::string_view::npos) {
        return SourceKind::c;
    }
    if (text.find('[') != std::string_view::npos) {
        return SourceKind::python;
    }
    return looks_like_rows(text) ? SourceKind::csv : SourceKind::text;
}

SourceTable read_source(std::FILE* file, SourceKind kind, const SourceChoice& choice, std::string_view mapped)
{
    SourceTable table;
    // A .npy is binary, so its reader takes the file itself; a SourceText would check its bytes as
    // UTF-8.
    if (kind == SourceKind::npy) {
        table = read_npy_source(file);
    } else {
        SourceText text(file);
        switch (kind) {
        case SourceKind::c:
            table = read_c_source(text, choice, mapped);
            break;
        case SourceKind::python:
        case SourceKind::json:
            table = read_list_source(text, kind, choice);
            break;
        default:
            table = read_rows_source(text, kind, choice);
            break;
        }
    }
    // Set after the reader returns, since the assignment from it replaces the whole table.
    table.kind = kind;
    settle_source(table);
    return table;
}

void SourceValues::count_one(std::uint32_t line, std::uint32_t column)
{
    // Tested before anything is appended: entry 2^24 is still taken and the next one fails.
    // Whoever calls this must then append exactly one value, or lines and values drift apart.
    if (table_.values.size() == most_source_entries) {
        SourceText::fail_at(line, column,
                            "more than " + std::to_string(most_source_entries) + " entries, more than a table holds");
    }
    table_.lines.push_back(line);
}

void SourceValues::note_digits(const Number& number)
{
    // Whole numbers say nothing of the printing, so a plain 0 among 0.50 and 0.71 leaves
    // same_decimals true.
    if (number.whole) {
        return;
    }
    table_.decimals = true;
    table_.most_significant = std::max(table_.most_significant, number.significant);
    // -2 means that no decimal was seen yet; the first one sets the count that the others must
    // match.
    if (table_.decimals_after_point == -2) {
        table_.decimals_after_point = number.decimals;
    }
    // The test for >= 0 keeps numbers with an exponent, whose decimals are -1, from matching each
    // other as fixed notation.
    table_.same_decimals =
        table_.same_decimals && number.decimals >= 0 && number.decimals == table_.decimals_after_point;
}

void SourceValues::add_stored(double value, std::uint32_t line)
{
    count_one(line, 0);
    table_.values.push_back(value);
    if (!table_.declared) {
        table_.binary32.push_back(static_cast<float>(value));
    }
}

void SourceValues::expect(std::size_t count)
{
    // A declared size may be far beyond the limit; the clamp keeps it from reserving that much,
    // and count_one still refuses the surplus entries.
    count = std::min(count, most_source_entries);
    table_.values.reserve(count);
    table_.lines.reserve(count);
    if (!table_.declared) {
        table_.binary32.reserve(count);
    }
}

void SourceValues::add_written(const Number& number, std::uint32_t line, std::uint32_t column)
{
    count_one(line, column);
    note_digits(number);
    table_.values.push_back(number.value);
    table_.binary32.push_back(number.binary32);
}

void SourceValues::add_converted(const sine_table::Format& format, double value, const Number& number,
                                 std::string_view written, std::uint32_t line, std::uint32_t column)
{
    count_one(line, column);
    note_digits(number);
    // A whole number the integer type holds, as most are, is stored as it
    // is.
    if (format.integer && value >= format.least && value <= format.most && value == std::trunc(value)) {
        // Adding 0.0 turns -0.0 into 0.0, as an integer has no negative zero.
        table_.values.push_back(value + 0.0);
        return;
    }
    const double stored = sine_table::stored_in(format, value);
    const bool out_of_range = format.integer ? std::trunc(value) < format.least || std::trunc(value) > format.most
                                             : std::isinf(stored) && std::isfinite(value);
    // Range is judged after truncation and fractions apart: for int8, 127.6 is a fraction within
    // range, while 128 is out of it.
    const bool fraction = format.integer && std::isfinite(value) && value != std::trunc(value);
    // The last condition is for NaN, which fails every comparison above and would otherwise pass
    // unnoted in an integer type.
    if (out_of_range || fraction || (format.integer && !std::isfinite(value))) {
        if (table_.not_held.size() < 8) {
            // The value is not appended yet, so the size of values is this entry's index.
            table_.not_held.push_back({table_.values.size(), line, std::string(written), stored, out_of_range});
        }
        ++table_.not_held_count;
    }
    table_.values.push_back(stored);
}

void settle_source(SourceTable& table)
{
    if (table.decimals) {
        // 0.500000 and 0.707107 give fixed with 6 digits; 0.5 and 0.70710677 differ in decimals
        // and give 8 significant digits.
        table.printed =
            Printed{table.same_decimals, table.same_decimals ? table.decimals_after_point : table.most_significant};
    }
    if (table.declared) {
        return;
    }
    const auto [least, most] = std::minmax_element(table.values.begin(), table.values.end());
    const bool whole = std::all_of(table.values.begin(), table.values.end(),
                                   [](double value) { return std::isfinite(value) && value == std::trunc(value); });
    // For an empty table all_of is true and least is the end, so the last test keeps it from being
    // dereferenced; such a table ends up as binary32 below.
    if (!table.decimals && whole && least != table.values.end()) {
        // The narrowest integers that hold them, signed first.
        for (const char* spelling : {"int8", "uint8", "int16", "uint16", "int32", "uint32"}) {
            const sine_table::Format* format = sine_table::format_named(spelling);
            // The first fit wins: 0 to 100 is int8, 0 to 255 is uint8, -1 to 200 is int16. Whole
            // numbers too wide for uint32 go on to the floating formats.
            if (*least >= format->least && *most <= format->most) {
                table.format = format;
                return;
            }
        }
    }
    // Decimals printed to binary32's digits, or that are binary32 values,
    // are binary32's; others binary64's.
    const bool binary32_values =
        std::equal(table.values.begin(), table.values.end(), table.binary32.begin(), [](double value, float narrow) {
            return value == static_cast<double>(narrow) || std::isnan(value);
        });
    // Nine significant digits are enough to tell any two binary32 values apart, so 0.707106781
    // counts as binary32 and 0.70710678118654752 as binary64.
    const bool binary32 = binary32_values || (table.decimals && table.most_significant <= 9);
    table.format = binary32 ? &sine_table::binary32_format : sine_table::format_named("binary64");
}

} // namespace sine_table_check
