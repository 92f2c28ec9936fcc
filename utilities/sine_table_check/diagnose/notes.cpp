#include "sine_table_check/diagnose/notes.hpp"

#include "sine_table_check/diagnose/layouts.hpp"
#include "sine_table_check/diagnose/made_for_use.hpp"
#include "sine_table_check/diagnose/slip.hpp"
#include "sine_table_check/diagnose/slips.hpp"
#include "sine_table_check/diagnose/source_notes.hpp"
#include "sine_table_check/measure/measure_entries.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace sine_table_check {

namespace {

// The largest file whose layout is looked for: 2^24 entries of binary64.
constexpr std::size_t most_recognised_bytes = std::size_t{8} << 24;

// The slips are those of sintab.bin's layout, for either of its angle sets.
bool slips_apply(const sine_table::Layout& layout)
{
    return layout.is_default_but_angles() && (layout.angles == AngleSet::sweep || layout.angles == AngleSet::nominal);
}

// Whether what recognition found is what the slips of sintab.bin's layout
// find, and say in their own words: a reading that they read (binary32 in
// the other byte order or after a header, the other angle set, binary64,
// fixed point), with the slips of the values that they try of it (all of
// them, of a floating-point format; of an integer, none).
bool slips_read(const slip::Slip& found)
{
    const sine_table::Layout& layout = found.reading.layout;
    if ((layout.format->integer && !slip::is_reading_alone(found)) ||
        (layout.angles != AngleSet::sweep && layout.angles != AngleSet::nominal)) {
        return false;
    }
    if (layout.format == &sine_table::binary32_format) {
        return true;
    }
    const auto& formats = slip::slip_formats;
    return layout.header == 0 &&
           std::find(formats.begin(), formats.end(), sine_table::storage_of(*layout.format).spelling) != formats.end();
}

// The note of what recognition found of a table read as layout: none where
// it is the layout itself (the table is merely wrong), or one that the
// slips name.
std::optional<Note> recognised_note(const sine_table::Layout& layout, const TableBytes& bytes)
{
    if (bytes.size() > most_recognised_bytes) {
        return std::nullopt;
    }
    auto found = recognised(bytes);
    if (!found && !slips_apply(layout)) {
        // The layout the options give, after a header of any size.
        if (const auto headed = after_a_header(layout, bytes)) {
            found = slip::Slip{{*headed}};
        }
    }
    if (!found || (slips_apply(layout) && slips_read(*found))) {
        return std::nullopt;
    }
    // Found in the bytes after the options' header, and counted there; in
    // the file, after both headers.
    const slip::Slip in_the_bytes = *found;
    found->reading.layout.header += layout.header;
    if (slip::is_reading_alone(*found)) {
        if (found->reading.layout == layout) {
            return std::nullopt;
        }
        return layout_note(found->reading.layout);
    }
    return slip_note(*found, layout, count_recognised(in_the_bytes, bytes));
}

// Whether a file of size bytes may hold a reading of sintab.bin's bytes:
// 2 to 8 bytes an entry of the sweep or of the nominal angles, a few
// shifted entries or a header apart.
bool is_sized_for_the_slips(std::size_t size)
{
    constexpr std::size_t narrowest = 2;
    const std::size_t fewest = std::min(angle_count(AngleSet::sweep), angle_count(AngleSet::nominal));
    return size + narrowest * slip::most_shift >= narrowest * fewest &&
           size <= std::max(slip_bytes(AngleSet::sweep), slip_bytes(AngleSet::nominal));
}

} // namespace

std::size_t diagnosed_bytes(const Options& options, const Summary& summary, bool is_short)
{
    if (summary.beyond == 0 && !is_short) {
        return 0;
    }
    if (!slips_apply(options.layout)) {
        return most_recognised_bytes;
    }
    return std::max(most_recognised_bytes, slip_bytes(options.layout.angles));
}

std::vector<Note> diagnose(const Options& options, const Plan& plan, const TableView& table, const Summary& summary,
                           bool is_short)
{
    std::vector<Note> out;
    const sine_table::Layout& layout = options.layout;
    const sine_table::AngleSet& angles = layout.angles;
    std::vector<Note> of_source = source_notes(options, summary);
    std::optional<Note> made_for_use;
    if (summary.beyond != 0 && !is_short) {
        made_for_use = made_for_use_note(layout, table.bytes);
    }
    if (made_for_use) {
        out.push_back(std::move(*made_for_use));
    } else if (diagnosed_bytes(options, summary, is_short) != 0) {
        // The whole file may be a table of another layout, or of this one
        // with a slip on top, wherever the whole file is at hand.
        auto recognise = [&] {
            if (table.whole) {
                if (auto note = recognised_note(layout, table.bytes)) {
                    out.push_back(std::move(*note));
                }
            }
        };
        // From a pipe, the slips are looked for in the bytes they may
        // need: those of the entries, if the table is short.
        auto look_for_slips = [&] {
            if (out.empty() && slips_apply(layout)) {
                const sine_table::TableBytes searched =
                    table.size || is_short ? table.bytes
                                           : table.bytes.first(std::min(table.bytes.size(), slip_bytes(angles)));
                out = slip_notes(searched, angles);
            }
        };
        // A file the size of a reading of sintab.bin's (the sweep or the
        // nominal angles, in 2 to 8 bytes an entry, after a header) is
        // looked at by its slips first, which are cheap to find there and
        // say what they find in their own words; any other file by
        // recognition first, whose search is cheap where the slips' is not.
        // The size decides, so a file and a pipe get the same note.
        if (slips_apply(layout) && is_sized_for_the_slips(table.bytes.size())) {
            look_for_slips();
            // Slips that hold for part of their angles only (a half wave of
            // the nominal angles reads as their first half) give way to a
            // layout that explains the whole file.
            const bool partial = std::any_of(out.begin(), out.end(), [&](const Note& note) {
                const AngleSet& read = note.other_angles ? *note.other_angles : angles;
                return note.count && note.count->of + slip::most_shift < angle_count(read);
            });
            if (out.empty() || partial) {
                std::vector<Note> slips = std::move(out);
                out.clear();
                recognise();
                if (out.empty()) {
                    out = std::move(slips);
                }
            }
        } else {
            recognise();
            look_for_slips();
        }
    }
    // The figures of the table as a note says it should be read.
    for (Note& note : out) {
        if (note.reading) {
            Options read_options = options;
            read_options.layout = *note.reading;
            // The view's bytes follow the options' header.
            sine_table::Layout after_view = *note.reading;
            after_view.header -= std::min(after_view.header, layout.header);
            note.read_as = measure_layout(read_options, plan, sine_table::after_header(after_view, table.bytes));
        }
    }
    // What the source says of itself comes first.
    out.insert(out.begin(), std::make_move_iterator(of_source.begin()), std::make_move_iterator(of_source.end()));
    const std::size_t checked_bytes = layout.table_bytes();
    if (table.size && *table.size > checked_bytes) {
        Note longer;
        longer.key = "longer-file";
        longer.parameters = {{"bytes", static_cast<long long>(*table.size)},
                             {"checked_bytes", static_cast<long long>(checked_bytes)},
                             {"checked_entries", static_cast<long long>(layout.entries())}};
        out.push_back(std::move(longer));
    }
    return out;
}

} // namespace sine_table_check
