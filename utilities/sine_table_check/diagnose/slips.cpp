// The notes of the slips, in words that say the fix, and the notes of a
// file that is text or compressed.
#include "sine_table_check/diagnose/slips.hpp"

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

using sine_table::append;
using sine_table::escaped;

namespace {

using namespace slip;

std::string scale_text(double scale)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, scale == std::nearbyint(scale) ? "%.0f" : "%.6g", scale);
    return text;
}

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

// One part of what a slip is: its key, and its words in the note.
struct Part {
    std::string key;
    std::string words;
};

// What the slip did to the values, then to the bytes, each in its own
// words; and what was found of it.
std::vector<Part> parts_of(const Slip& slip, Note& note)
{
    std::vector<Part> parts;
    const Reading& reading = slip.reading;
    const sine_table::Format& format = format_of(reading);
    const double scale = scale_of(slip);
    // Another function negated is said with it: the negated cosines.
    const bool negated_function = !format.integer && slip.scale == -1 && slip.function != Function::sine;
    if (slip.function != Function::sine) {
        const FunctionSlip& function = function_slip(slip.function);
        if (!negated_function) {
            parts.push_back({function.key, function.words});
        } else if (slip.function == Function::cosine) {
            parts.push_back({std::string("negated+") + function.key,
                             "the entries are the negated cosines of their angles, not the sines"});
        } else {
            parts.push_back({std::string("negated+") + function.key, std::string(function.words) + ", negated"});
        }
    }
    if (reading.descending) {
        parts.push_back({"descending", "the entries are in descending order: the last is for the first angle"});
    }
    if (reading.stride == 2) {
        parts.push_back({"interleaved", "the entries are interleaved with the cosines: each sine is followed by "
                                        "the cosine of its angle"});
    }
    if (slip.angle_factor == 2 || slip.angle_factor == 0.5) {
        const bool doubled = slip.angle_factor == 2;
        parts.push_back({doubled ? "doubled" : "halved",
                         std::string("the entries are the sines of their angles ") + (doubled ? "doubled" : "halved")});
        note.parameters.push_back({"angle_factor", slip.angle_factor});
    } else if (slip.angle_factor != 1) {
        const double pi = slip.angle_factor * std::numbers::pi;
        std::string words;
        append(words, "the entries are the sines of their angles as if pi were %.5g", pi);
        parts.push_back({"pi", words});
        note.parameters.push_back({"pi", pi});
    }
    if (slip.angle_offset != 0) {
        std::string words;
        append(words, "the entries are the sines of their angles offset by %+.6g degrees", slip.angle_offset);
        parts.push_back({"offset", words});
        note.parameters.push_back({"offset_degrees", slip.angle_offset});
    }
    if (slip.shift != 0) {
        const int n = std::abs(slip.shift);
        const char* entries = n == 1 ? "entry" : "entries";
        std::string words;
        append(
            words,
            "the entries are shifted by %+d %s: entry k holds the sine of angle k %c %d, so each sine comes %d %s %s",
            slip.shift, entries, slip.shift > 0 ? '+' : '-', n, n, entries, slip.shift > 0 ? "early" : "late");
        parts.push_back({"shift", words});
        note.parameters.push_back({"shift", static_cast<long long>(slip.shift)});
    }
    if (!format.integer && slip.scale == -1 && !negated_function) {
        parts.push_back({"negated", "the entries are negated: each is minus the sine of its angle"});
    } else if (!format.integer && (slip.scale != 1 || slip.value_offset != 0) && !negated_function) {
        std::string words = "the entries are the sines scaled by " + scale_text(scale);
        note.parameters.push_back({"scale", scale});
        if (slip.value_offset != 0) {
            append(words, " and offset by %+.6g", slip.value_offset);
            note.parameters.push_back({"offset", slip.value_offset});
        }
        parts.push_back({slip.value_offset != 0 ? "scaled+offset" : "scaled", words});
    }
    const bool big_endian = reading.layout.big_endian;
    const char* order = big_endian ? "big-endian" : "little-endian";
    if (reading.layout.header != 0) {
        std::string words;
        append(words, "the entries start after a header of %zu bytes", reading.layout.header);
        parts.push_back({"header", words});
        note.parameters.push_back({"header_bytes", static_cast<long long>(reading.layout.header)});
    }
    const std::string key(key_of(format));
    const std::string name(format.words);
    if (format.integer) {
        std::string words;
        append(words, "the file holds %s %s, the sines", order, name.c_str());
        note.parameters.push_back({"byte_order", std::string(order)});
        note.parameters.push_back({"bits", static_cast<long long>(8 * format.bytes)});
        if (const auto q = q_format(std::fabs(scale))) {
            append(words, " in Q%d fixed point", *q);
            note.parameters.push_back({"q", static_cast<long long>(*q)});
        }
        append(words, " scaled by %s", scale_text(scale).c_str());
        note.parameters.push_back({"scale", scale});
        parts.push_back({key, words});
    } else if (&format != &sine_table::binary32_format) {
        std::string words;
        append(words, "the file holds %s%s values, %zu bytes an entry", big_endian ? "big-endian " : "", name.c_str(),
               format.bytes);
        parts.push_back({key, words});
        note.parameters.push_back({"byte_order", std::string(order)});
        note.parameters.push_back({"bytes", static_cast<long long>(format.bytes)});
        if (big_endian) {
            parts.push_back({"big-endian", ""});
        }
    } else if (big_endian) {
        parts.push_back({"big-endian", "each entry's 4 bytes are in big-endian order, most significant first"});
        note.parameters.push_back({"byte_order", std::string(order)});
    }
    return parts;
}

Note note(const Slip& slip, AngleSet base, Count count)
{
    Note note;
    note.count = count;
    const std::vector<Part> parts = parts_of(slip, note);
    const AngleSet& angles = angles_of(slip);
    const bool other_angles = angles != base;
    std::string words;
    for (const Part& part : parts) {
        note.key += (note.key.empty() ? "" : "+") + part.key;
        if (!part.words.empty()) {
            words += (words.empty() ? "" : ", and ") + part.words;
        }
    }
    if (other_angles) {
        note.parameters.push_back({"angles", sine_table::angles_spelling(angles)});
    }
    std::string& text = note.text;
    text = "note: ";
    if (parts.empty()) {
        note.key = other_angles ? sine_table::angles_spelling(angles) : "sine";
        text += !other_angles             ? "the entries are the sines of their angles"
                : base == AngleSet::sweep ? "the entries are for the nominal angles k * 0.001, not the sweep's"
                                          : "the entries are for the angles of the sweep, not the nominal ones";
    } else {
        text += words;
        if (other_angles) {
            note.key += '+';
            note.key += sine_table::angles_spelling(angles);
            text += base == AngleSet::sweep ? ", for the nominal angles k * 0.001" : ", for the angles of the sweep";
        }
    }
    append(text, " (%zu of %zu entries)", count.close, count.of);
    if (is_reading_alone(slip)) {
        note.reading = slip.reading.layout;
    }
    // The option reads the table right only where the other angles are all
    // that is wrong with it.
    if (other_angles && parts.empty()) {
        text += base == AngleSet::sweep ? ": try --angles=nominal" : ": try --angles=sweep";
    }
    return note;
}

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
    // A long line by its start alone, which says what the text is.
    constexpr std::size_t shown = 60;
    constexpr std::size_t start = 40;
    Note note{"text", {{"first_line", escaped(first_line)}}, "", std::nullopt, {}, std::nullopt, std::nullopt};
    note.text = "note: the file holds text, not binary32 values; its first line ";
    if (first_line.size() <= shown) {
        note.text += "is \"" + escaped(first_line) + "\"";
    } else {
        note.text += "begins \"" + escaped(first_line.substr(0, start)) + "\"";
    }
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
            Note note{"compressed",
                      {{"compression", std::string(compression.name)}, {"command", std::string(compression.command)}},
                      "",
                      std::nullopt,
                      {},
                      std::nullopt,
                      std::nullopt};
            note.text = std::string("note: the file is ") + compression.name + "-compressed: decompress it first (" +
                        compression.command + ")";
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
        notes.push_back(note(slip, angles, count_on_the_whole_table(slip, bytes)));
    }
    return notes;
}

} // namespace sine_table_check
