#include "sine_table_check/diagnose/notes.hpp"

#include "sine_table_check/diagnose/layouts.hpp"
#include "sine_table_check/diagnose/slips.hpp"
#include "sine_table_check/measure/measure_entries.hpp"

#include <algorithm>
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

} // namespace

std::size_t diagnosed_bytes(const Options& options, const Summary& summary, bool is_short)
{
    if (!slips_apply(options.layout) || (summary.beyond == 0 && !is_short)) {
        return 0;
    }
    return std::max(most_recognised_bytes, slip_bytes(options.layout.angles));
}

std::vector<Note> diagnose(const Options& options, const Plan& plan, const TableView& table, const Summary& summary,
                           bool is_short)
{
    std::vector<Note> out;
    const sine_table::Layout& layout = options.layout;
    const sine_table::AngleSet& angles = layout.angles;
    // The whole file may be a table of another layout: looked for first
    // where the file's size is known (the search is cheap, and the slip
    // search of a small file that is not sintab.bin is not), after the
    // slips in a pipe.
    auto recognise = [&] {
        if (table.whole && table.bytes.size() <= most_recognised_bytes) {
            if (const auto other = recognised_layout(table.bytes)) {
                out.push_back(layout_note(*other));
            }
        }
    };
    if (diagnosed_bytes(options, summary, is_short) != 0) {
        if (table.size) {
            recognise();
        }
        if (out.empty()) {
            // From a pipe, the slips are looked for in the bytes they may
            // need: those of the entries, if the table is short.
            const sine_table::TableBytes searched =
                table.size || is_short ? table.bytes
                                       : table.bytes.first(std::min(table.bytes.size(), slip_bytes(angles)));
            out = slip_notes(searched, angles);
        }
        if (out.empty() && !table.size) {
            recognise();
        }
    }
    // The figures of the table as a note says it should be read.
    for (Note& note : out) {
        if (note.reading) {
            Options read_options = options;
            read_options.layout = *note.reading;
            note.read_as = measure_layout(read_options, plan, sine_table::after_header(*note.reading, table.bytes));
        }
    }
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
