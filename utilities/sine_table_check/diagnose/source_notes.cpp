/*
 * Turns what was recorded while reading a table kept as source into notes, each with a key, named
 * parameters and sometimes a count. source_notes is the entry point: it tests each condition and
 * only then calls the helper for it, since some helpers dereference data that exists only under
 * that condition. The digits check works by simulation: entries_printable rounds the true sine to
 * the layout's format, prints it as the source does, reads it back and compares. Nothing is kept
 * between calls; everything comes from the options, their source and the summary.
 */
#include "sine_table_check/diagnose/source_notes.hpp"

#include "sine_table/exact.hpp"
#include "sine_table/sine.hpp"
#include "sine_table/source_kinds.hpp"
#include "sine_table_check/read/source_table.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace sine_table_check {

namespace {

// The printf conversion of the printing: "%.6f", "%.8g".
std::string conversion(const Printed& printed)
{
    return "%." + std::to_string(printed.digits) + (printed.fixed ? "f" : "g");
}

// The significant digits that every value of a floating-point format
// needs to read back bit for bit: 9 for binary32, 17 for binary64.
int round_trip_digits(const sine_table::Format& format)
{
    // With 24 bits of precision this is 1 + 7.22 = 8.22, rounded up to 9.
    return static_cast<int>(std::ceil(1 + format.precision * std::log10(2.0)));
}

// A value printed so, and read back as the source's reader reads it.
double printed_and_read(const sine_table::Format& format, const Printed& printed, double value, bool straight)
{
    char text[400];
    const int length = std::snprintf(text, sizeof text, conversion(printed).c_str(), value);
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
    // failure. The clamp keeps end within 0 to 399 characters of text.
    const char* end = text + std::min<std::size_t>(sizeof text - 1, static_cast<std::size_t>(std::max(length, 0)));
    // Parsing straight to float rounds the decimal once. Going through double and then to the
    // format rounds twice, which can differ in the last bit near a halfway case, so the path must
    // match the reader's.
    if (straight && &format == &sine_table::binary32_format) {
        float read = 0;
        (void)std::from_chars(text, end, read);
        return read;
    }
    double read = 0;
    (void)std::from_chars(text, end, read);
    return sine_table::stored_in(format, read);
}

Note declared_size_note(const SourceTable& source)
{
    // The caller must have checked that declared_size is set, as it is dereferenced here.
    Note note;
    note.key = "declared-size";
    note.parameters = {{"array", source.array},
                       {"declared", static_cast<long long>(*source.declared_size)},
                       {"initialised", static_cast<long long>(source.initialised)}};
    return note;
}

Note not_held_note(const SourceTable& source)
{
    // Needs a non-empty not_held list. Only its first element is described; the total comes from
    // not_held_count.
    const NotHeld& first = source.not_held.front();
    Note note;
    note.key = "not-held";
    note.parameters = {{"entry", static_cast<long long>(first.entry)},
                       {"line", static_cast<long long>(first.line)},
                       {"written", first.written},
                       {"stored", first.stored},
                       {"out_of_range", static_cast<long long>(first.out_of_range ? 1 : 0)},
                       {"type", source.type.empty() ? std::string(source.format->spelling) : source.type},
                       {"count", static_cast<long long>(source.not_held_count)}};
    return note;
}

// The first row whose angle is not the layout's, to half a unit of its
// last digit (and a little more, for the angle's own rounding).
std::optional<Note> angle_note(const Options& options, const SourceTable& source)
{
    const sine_table::AngleSet& angles = options.layout.angles;
    // Only rows that have both a written angle and a layout angle are compared, so a table of
    // another length does not fail here for its length.
    const std::size_t count = std::min(source.angles.size(), sine_table::angle_count(angles));
    std::size_t wrong = 0;
    std::optional<std::size_t> first;
    for (std::size_t k = 0; k < count; ++k) {
        double angle = sine_table::degrees_of(sine_table::angle_of(angles, k));
        if (source.angles_in_radians) {
            angle *= M_PI / 180;
        }
        // The relative term is about 3.3e-10 at 360 degrees.
        const double slack = source.angle_half_units[k] + std::fabs(angle) * 0x1p-40 + 1e-300;
        // Written as a negated <= so that a NaN angle counts as wrong.
        if (!(std::fabs(source.angles[k] - angle) <= slack)) {
            ++wrong;
            first = first.value_or(k);
        }
    }
    if (!first) {
        return std::nullopt;
    }
    Note note;
    note.key = "angle-column";
    const double expected =
        sine_table::degrees_of(sine_table::angle_of(angles, *first)) * (source.angles_in_radians ? M_PI / 180 : 1.0);
    note.parameters = {{"column", source.angle_column},
                       {"entry", static_cast<long long>(*first)},
                       {"line", static_cast<long long>(source.lines[*first])},
                       {"angle", source.angles[*first]},
                       {"layout_angle", expected},
                       {"radians", static_cast<long long>(source.angles_in_radians ? 1 : 0)},
                       {"count", static_cast<long long>(wrong)},
                       {"of", static_cast<long long>(count)}};
    return note;
}

} // namespace

std::size_t entries_printable(const Options& options, const Printed& printed, std::size_t count)
{
    const sine_table::Layout& layout = options.layout;
    // True without a source, for a source that is not declared, and for C.
    const bool straight =
        options.source == nullptr || !options.source->declared || options.source->kind == sine_table::SourceKind::c;
    sine_table::AnglesInOrder angles(layout.angles);
    std::size_t printable = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const sine_table::Angle angle = angles(k);
        const double right = sine_table::correctly_rounded(layout, angle, sine_table::sine(angle));
        const double read = printed_and_read(*layout.format, printed, right, straight);
        // -0 == 0 holds, so the sign bit is compared too: an entry that loses only its zero's sign
        // does not count.
        printable += read == right && std::signbit(read) == std::signbit(right) ? 1 : 0;
    }
    return printable;
}

std::vector<Note> source_notes(const Options& options, const Summary& summary)
{
    std::vector<Note> notes;
    const SourceTable* source = options.source;
    if (source == nullptr) {
        return notes;
    }
    if (source->declared_size) {
        notes.push_back(declared_size_note(*source));
    }
    if (source->not_held_count != 0) {
        notes.push_back(not_held_note(*source));
    }
    if (!source->angles.empty()) {
        if (auto note = angle_note(options, *source)) {
            notes.push_back(std::move(*note));
        }
    }
    const sine_table::Format& format = *options.layout.format;
    // Digits are looked into only when some entry is beyond the tolerance; integer formats are
    // left out.
    if (source->printed && !format.integer && summary.beyond != 0 && summary.entries != 0) {
        const Printed& printed = *source->printed;
        const std::size_t printable = entries_printable(options, printed, summary.entries);
        if (printable < summary.entries) {
            Note note;
            note.key = "too-few-digits";
            note.parameters = {{"printed", conversion(printed)},
                               {"round_trip", "%." + std::to_string(round_trip_digits(format)) + "g"},
                               {"format", std::string(format.spelling)}};
            // The count is of the entries that survive printing, not of those lost.
            note.count = Note::Count{printable, summary.entries};
            notes.push_back(std::move(note));
        }
    }
    return notes;
}

} // namespace sine_table_check
