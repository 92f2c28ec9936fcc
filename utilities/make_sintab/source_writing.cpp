/*
 * Turns the bytes of a finished table into the contents of one kind of file. source_file checks
 * nothing itself, so it relies on source_refusal having returned "" for the same layout and kind.
 * For .npy the entry bytes go in undecoded behind a numpy header. For the other kinds they are
 * read back into doubles, each made a literal, and only then framed as the kind needs, with the
 * command put first in a comment or, for JSON, in a member.
 */
#include "make_sintab/source_writing.hpp"

#include "sine_table/angles.hpp"
#include "sine_table/entries.hpp"
#include "sine_table/source_kinds.hpp"

#include <cmath>
#include <cstring>
#include <string_view>

namespace make_sintab {

using sine_table::SourceKind;

namespace {

constexpr std::size_t widest_line = 80;
constexpr std::string_view indent = "    ";

// A value's digits as the kind writes a literal: integers whole; floating
// point with a point or an exponent (and C's f for binary32), so that it
// is no integer literal.
std::string literal(const sine_table::Format& format, double value, SourceKind kind)
{
    std::string digits = sine_table::round_trip_digits(format, value);
    if (format.integer) {
        return digits;
    }
    // The n catches inf and nan, which take no point. 1 becomes 1.0 and then, for binary32 in C,
    // 1.0f; the suffix on a bare 1 would not compile.
    if (digits.find_first_of(".en") == std::string::npos) {
        digits += ".0";
    }
    if (kind == SourceKind::c && &format == &sine_table::binary32_format) {
        digits += "f";
    }
    return digits;
}

// The values, comma-separated, in lines of at most 80 columns, each
// indented.
std::string wrapped_values(const std::vector<std::string>& values, std::string_view line_indent)
{
    std::string out;
    std::string line(line_indent);
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The comma is part of the item, so the width test counts it and no line starts with one.
        const std::string item = values[k] + (k + 1 < values.size() ? "," : "");
        const std::size_t room = line.size() == line_indent.size() ? 0 : 1;
        // With an indent of 4 and items of 12 characters, five items fill 68 columns; a sixth
        // would need 81 and starts a new line. An item too wide for any line still goes in alone,
        // since a line holding only its indent is never flushed.
        if (line.size() + room + item.size() > widest_line && line.size() > line_indent.size()) {
            out += line + "\n";
            line = std::string(line_indent);
        }
        if (line.size() > line_indent.size()) {
            line += ' ';
        }
        line += item;
    }
    if (line.size() > line_indent.size()) {
        out += line + "\n";
    }
    return out;
}

// Text as a comment of lines of at most 80 columns, broken at spaces (a
// word longer than a line stays whole): "/* ... */" for C, "# ..." for the
// others; with nothing in it that ends the comment or the line.
std::string comment(std::string text, SourceKind kind)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // The replacement leaves a star and a space at the same position, so searching on from there
    // cannot find it again. Newlines are already spaces by now, so none can split a comment end
    // and hide it from this search.
    for (std::size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/", at)) {
        text.replace(at, 2, "* /");
    }
    const bool c = kind == SourceKind::c;
    const std::string first = c ? "/* " : "# ";
    const std::string next = c ? " * " : "# ";
    // C lines stop at 77 columns, because whichever turns out to be the last also takes the three
    // characters of the closing mark.
    const std::size_t room = widest_line - (c ? 3 : 0);
    std::string out;
    std::string line = first;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string_view word(text.data() + start, end - start);
        // first and next are equally long for either kind, so comparing with first.size() tells
        // whether any line, not just the first, still has no word.
        if (line.size() > first.size() && line.size() + 1 + word.size() > room) {
            out += line + "\n";
            line = next;
        } else if (line.size() > first.size()) {
            line += ' ';
        }
        line += word;
        start = end + 1;
    }
    return out + line + (c ? " */" : "") + "\n";
}

// What the table is, in words, for the comment above the array.
std::string description(const sine_table::Layout& layout)
{
    // Literals in source have no byte order, so the words for it are dropped.
    std::string format = sine_table::format_words(layout);
    if (format.starts_with("little-endian ")) {
        format.erase(0, std::string_view("little-endian ").size());
    }
    return "The sines of " + sine_table::angles_words(layout.angles) + ", as " + format + ", correctly rounded.";
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr const char* digits = "0123456789abcdef";
            out += "\\u00";
            out += digits[(c >> 4) & 15];
            out += digits[c & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// An angle in degrees in the fewest digits that read back: a binary32
// angle's as binary32's.
std::string angle_digits(double degrees)
{
    // 0.3515625 survives the trip through float and gets binary32's digits; 0.001 does not and
    // needs binary64's.
    const bool narrow = static_cast<double>(static_cast<float>(degrees)) == degrees;
    return sine_table::round_trip_digits(narrow ? sine_table::binary32_format : *sine_table::format_named("binary64"),
                                         degrees);
}

std::vector<unsigned char> npy_file(const sine_table::Layout& layout, const std::vector<unsigned char>& entries)
{
    // The comma after the count makes the shape a Python tuple of one; without it the parentheses
    // would hold a plain integer.
    std::string header = "{'descr': '" + sine_table::dtype_descr(*layout.format, layout.big_endian) +
                         "', 'fortran_order': False, 'shape': (" + std::to_string(layout.entries()) + ",), }";
    // Padded with spaces, and ended with a newline, to a multiple of 64
    // bytes with the 10 before it.
    while ((10 + header.size() + 1) % 64 != 0) {
        // A dictionary of 60 characters gets 57 spaces and the newline, 118 in all, so the data
        // starts at byte 128.
        header += ' ';
    }
    header += '\n';
    // The magic, version 1.0, the header's length, the header, the data.
    constexpr std::size_t before_header = 10;
    std::vector<unsigned char> file(before_header + header.size() + entries.size());
    constexpr unsigned char magic[] = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0};
    std::memcpy(file.data(), magic, sizeof magic);
    // The length is two bytes, low one first, and counts the padding and newline: 118 is stored as
    // 118, 0.
    file[8] = static_cast<unsigned char>(header.size() & 0xFF);
    file[9] = static_cast<unsigned char>(header.size() >> 8);
    std::memcpy(file.data() + before_header, header.data(), header.size());
    // An empty vector's data() may be null, which memcpy does not accept even for zero bytes.
    if (!entries.empty()) {
        std::memcpy(file.data() + before_header + header.size(), entries.data(), entries.size());
    }
    return file;
}

} // namespace

std::string source_refusal(const sine_table::Layout& layout, SourceKind kind)
{
    const std::string words(sine_table::kind_words(kind));
    if (layout.header != 0) {
        return "--header: " + words + " has no header";
    }
    // A .npy file is exempt because its descr states the byte order.
    if (layout.big_endian && kind != SourceKind::npy) {
        return "--big-endian: " + words + " holds numbers, which have no byte order";
    }
    if (kind == SourceKind::c && sine_table::c_type_of(*layout.format).empty()) {
        return "--format=" + std::string(layout.format->spelling) + ": C has no standard type for it";
    }
    // Only whether a dtype exists matters here, so the byte order passed is arbitrary.
    if (kind == SourceKind::npy && sine_table::dtype_descr(*layout.format, false).empty()) {
        return "--format=" + std::string(layout.format->spelling) + ": numpy has no dtype for it";
    }
    return "";
}

std::vector<unsigned char> source_file(const sine_table::Layout& layout, const std::vector<unsigned char>& entries,
                                       SourceKind kind, const std::string& name, const std::string& command)
{
    if (kind == SourceKind::npy) {
        return npy_file(layout, entries);
    }
    const sine_table::Format& format = *layout.format;
    const sine_table::Entries read(layout, entries);
    std::vector<double> values(read.count());
    read.read(0, values.size(), values.data(), nullptr);
    std::vector<std::string> literals;
    literals.reserve(values.size());
    for (const double value : values) {
        literals.push_back(literal(format, value, kind));
    }
    std::string out;
    switch (kind) {
    case SourceKind::c:
        out = comment("made by: " + command, kind);
        out += "#include <stdint.h>\n\n";
        out += comment(description(layout), kind);
        out += "static const " + std::string(sine_table::c_type_of(format)) + " " + name + "[" +
               std::to_string(values.size()) + "] = {\n";
        out += wrapped_values(literals, indent);
        out += "};\n";
        break;
    case SourceKind::python:
        out = comment("made by: " + command, kind) + comment(description(layout), kind);
        out += name + " = [\n" + wrapped_values(literals, indent) + "]\n";
        break;
    case SourceKind::json:
        // JSON has no comments, so the command becomes a member beside the array.
        out = "{\n \"made_by\": " + json_string(command) + ",\n " + json_string(name) + ": [\n" +
              wrapped_values(literals, "  ") + "]}\n";
        break;
    case SourceKind::csv: {
        out = comment("made by: " + command, kind);
        out += "angle," + name + "\n";
        // Entry k belongs to angle k of the set. The angles must be asked for in rising k, as this
        // object only moves forward through the sweep's runs.
        sine_table::AnglesInOrder angles(layout.angles);
        for (std::size_t k = 0; k < literals.size(); ++k) {
            out += angle_digits(sine_table::degrees_of(angles(k))) + "," + literals[k] + "\n";
        }
        break;
    }
    // A kind with no case of its own gets one literal a line under the comment.
    default:
        out = comment("made by: " + command, kind);
        for (const std::string& value : literals) {
            out += value + "\n";
        }
        break;
    }
    return {out.begin(), out.end()};
}

} // namespace make_sintab
