// The notes of the slips, of what each slip did, and the notes of a file
// that is text or compressed.
#include "sine_table_check/diagnose/slips.hpp"

#include "sine_table/layout_options.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/diagnose/slip.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace sine_table_check {

using sine_table::escaped;

namespace {

using namespace slip;

// Q15 or Q31 for a scale of 2^15 or 2^31, or one less.
std::optional<int> q_format(double scale)
{
    for (const int bits : {15, 31}) {
        const double power = std::exp2(bits);
        if (scale == power || scale == power - 1) {
            return bits;
        }
    }
    return std::nullopt;
}

// What the slip did to the values, then to the bytes, each a part with
// what was found of it.
std::vector<NotePart> parts_of(const Slip& slip)
{
    std::vector<NotePart> parts;
    const Reading& reading = slip.reading;
    const sine_table::Format& format = format_of(reading);
    const double scale = scale_of(slip);
    // Another function negated is said with it: the negated cosines.
    const bool negated_function = slip.scale == -1 && slip.function != Function::sine;
    if (slip.function != Function::sine) {
        const std::string key = function_slip(slip.function).key;
        parts.push_back({negated_function ? "negated+" + key : key, {}});
    }
    if (reading.descending) {
        parts.push_back({"descending", {}});
    }
    if (reading.stride == 2) {
        parts.push_back({"interleaved", {}});
    }
    if (slip.angle_factor == 2 || slip.angle_factor == 0.5) {
        parts.push_back({slip.angle_factor == 2 ? "doubled" : "halved", {{"angle_factor", slip.angle_factor}}});
    } else if (slip.angle_factor != 1) {
        parts.push_back({"pi", {{"pi", slip.angle_factor * std::numbers::pi}}});
    }
    if (slip.angle_offset != 0) {
        parts.push_back({"offset", {{"offset_degrees", slip.angle_offset}}});
    }
    if (slip.shift != 0) {
        parts.push_back({"shift", {{"shift", static_cast<long long>(slip.shift)}}});
    }
    if (slip.scale == -1 && !negated_function) {
        parts.push_back({"negated", {}});
    } else if (!format.integer && (slip.scale != 1 || slip.value_offset != 0) && !negated_function) {
        NotePart scaled{slip.value_offset != 0 ? "scaled+offset" : "scaled", {{"scale", scale}}};
        if (slip.value_offset != 0) {
            scaled.parameters.push_back({"offset", slip.value_offset});
        }
        parts.push_back(scaled);
    }
    const bool big_endian = reading.layout.big_endian;
    const std::string order = big_endian ? "big-endian" : "little-endian";
    if (reading.layout.header != 0) {
        parts.push_back({"header", {{"header_bytes", static_cast<long long>(reading.layout.header)}}});
    }
    const std::string key(key_of(format));
    if (format.integer) {
        NotePart integers{key, {{"byte_order", order}, {"bits", static_cast<long long>(8 * format.bytes)}}, &format};
        if (const auto q = q_format(std::fabs(scale))) {
            integers.parameters.push_back({"q", static_cast<long long>(*q)});
        }
        integers.parameters.push_back({"scale", slip.scale == -1 ? -scale : scale});
        if (reading.layout.offset != 0) {
            integers.parameters.push_back({"offset", reading.layout.offset});
        }
        parts.push_back(integers);
        if (slip.rounding != Rounding::nearest) {
            parts.push_back({slip.rounding == Rounding::toward_zero ? "truncated" : "floored", {}});
        }
        if (slip.wrapped) {
            const sine_table::Layout& layout = reading.layout;
            // The largest scale whose sines all fit the range, the offset
            // kept: 127 for int8's Q7, 32767 for Q15.
            const double fits = std::min(format.most - layout.offset, layout.offset - format.least);
            parts.push_back({"wrapped", {{"most", format.most}, {"scale_that_fits", std::floor(fits)}}, &format});
        }
    } else if (&format != &sine_table::binary32_format) {
        parts.push_back({key, {{"byte_order", order}, {"bytes", static_cast<long long>(format.bytes)}}, &format});
        if (big_endian) {
            parts.push_back({"big-endian", {}, &format});
        }
    } else if (big_endian) {
        parts.push_back({"big-endian", {{"byte_order", order}}});
    }
    return parts;
}

} // namespace

Note slip_note(const Slip& slip, const sine_table::Layout& base_layout, Count count)
{
    Note note;
    note.count = count;
    note.parts = parts_of(slip);
    const AngleSet& angles = angles_of(slip);
    const AngleSet& base = base_layout.angles;
    // The other of the sweep and the nominal angles is said in words; any
    // other angles by the options alone.
    auto is_sweep_or_nominal = [](const AngleSet& set) { return set == AngleSet::sweep || set == AngleSet::nominal; };
    auto add_to_key = [&](const std::string& key) {
        if (!note.key.empty()) {
            note.key += '+';
        }
        note.key += key;
    };
    for (const NotePart& part : note.parts) {
        add_to_key(part.key);
    }
    if (angles != base && is_sweep_or_nominal(angles) && is_sweep_or_nominal(base)) {
        note.other_angles = angles;
        note.parameters.push_back({"angles", sine_table::angles_spelling(angles)});
        add_to_key(sine_table::angles_spelling(angles));
    } else if (note.parts.empty()) {
        note.key = "sine";
    }
    if (is_reading_alone(slip)) {
        note.reading = slip.reading.layout;
    }
    // The options that read the bytes as the slip does, where that is not
    // as they were read: all it takes to check the table, or the reading
    // that the slip of the values is on top of.
    if (slip.reading.layout != base_layout && slip.reading.stride == 1) {
        sine_table::Layout reading = slip.reading.layout;
        reading.format = &sine_table::spelled_for(*reading.format, reading.scale, reading.offset);
        note.options = sine_table::layout_arguments(reading);
        // sintab.bin's own layout takes no options, but for other angles.
        if (note.options.empty()) {
            note.options = {"--angles=sweep"};
        }
        note.options_check = is_reading_alone(slip);
    }
    return note;
}

namespace {

// Whether the file begins as text does: printable ASCII and line breaks
// only, with a line ended, where a table of binary values begins with bytes
// of every kind (the sine of 0 alone is four zero bytes).
bool is_text(const TableBytes& bytes)
{
    constexpr std::size_t looked_at = 4096;
    const TableBytes start = bytes.first(std::min(looked_at, bytes.size()));
    const bool printable = std::all_of(start.begin(), start.end(), [](unsigned char byte) {
        return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\r' || byte == '\t';
    });
    // A line ended, or one longer than all that is looked at (JSON written
    // on one line, say).
    return !start.empty() && printable &&
           (std::find(start.begin(), start.end(), '\n') != start.end() || start.size() == looked_at);
}

Note text_note(const TableBytes& bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), '\n');
    std::string first_line(bytes.begin(), end);
    if (!first_line.empty() && first_line.back() == '\r') {
        first_line.pop_back();
    }
    Note note;
    note.key = "text";
    note.parameters.push_back({"first_line", escaped(first_line)});
    note.quoted = first_line;
    return note;
}

// The compressed files' formats, by their magic bytes, and the command that
// undoes each.
struct Compression {
    const char* name;
    std::string_view magic;
    const char* command;
};

constexpr std::array<Compression, 4> compressions = {{
    {"gzip", "\x1f\x8b", "gunzip"},
    {"xz",
     std::string_view("\xfd"
                      "7zXZ\0",
                      6),
     "unxz"},
    {"zstd", "\x28\xb5\x2f\xfd", "unzstd"},
    {"bzip2", "BZh", "bunzip2"},
}};

// The note of a compressed file, where the file is one.
std::optional<Note> compressed_note(const TableBytes& bytes)
{
    for (const Compression& compression : compressions) {
        if (bytes.size() >= compression.magic.size() &&
            std::equal(compression.magic.begin(), compression.magic.end(), bytes.begin(),
                       [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
            Note note;
            note.key = "compressed";
            note.parameters = {{"compression", std::string(compression.name)},
                               {"command", std::string(compression.command)}};
            return note;
        }
    }
    return std::nullopt;
}

} // namespace

std::size_t slip_bytes(AngleSet angles)
{
    using namespace slip;
    std::size_t widest = 0;
    for (const std::string_view format : slip_formats) {
        widest = std::max(widest, sine_table::format_named(format)->bytes);
    }
    return angle_count(angles) * widest + most_header;
}

std::vector<Note> slip_notes(const TableBytes& bytes, AngleSet angles)
{
    using namespace slip;
    std::vector<Note> notes;
    if (const auto compressed = compressed_note(bytes)) {
        notes.push_back(*compressed);
        return notes;
    }
    if (is_text(bytes)) {
        notes.push_back(text_note(bytes));
        return notes;
    }
    if (explains(Slip{as_read(angles)}, bytes)) {
        return notes;
    }
    for (const Slip& slip : slips_that_explain(angles, bytes)) {
        notes.push_back(slip_note(slip, sine_table::Layout{angles}, count_on_the_whole_table(slip, bytes)));
    }
    return notes;
}

} // namespace sine_table_check
