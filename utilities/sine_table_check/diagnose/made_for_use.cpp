/*
 * Compares a full table's entries with the best values for linear interpolation and then for
 * nearest lookup, rounded to the layout's format, and gives a note naming the first use under
 * which no entry differs.
 */
#include "sine_table_check/diagnose/made_for_use.hpp"

#include "sine_table/rounding.hpp"
#include "sine_table/table_use.hpp"

#include <string>
#include <vector>

namespace sine_table_check {

std::optional<Note> made_for_use_note(const sine_table::Layout& layout, sine_table::TableBytes bytes)
{
    std::string refusal;
    const auto steps = sine_table::turn_steps(layout.angles, refusal);
    const sine_table::Entries entries(layout, bytes);
    if (!steps || entries.count() < layout.entries()) {
        return std::nullopt;
    }
    std::vector<double> held(entries.count());
    entries.read(0, held.size(), held.data(), nullptr);
    for (const sine_table::Use use : {sine_table::Use::linear, sine_table::Use::nearest}) {
        // Entry by entry, to the first that is not the best: a bad table
        // costs a few.
        bool all = true;
        for (std::size_t k = 0; k < held.size() && all; ++k) {
            const double best = sine_table::best_value(layout.angles, *steps, use, k);
            // The comparison is exact, since both sides are values of the format: a single entry
            // one step off rules the use out, and so does a NaN, which equals nothing.
            all = held[k] == sine_table::round_to(*layout.format, sine_table::target_of(layout, best));
        }
        if (all) {
            Note note;
            note.key = "made-for-use";
            const std::string spelling(sine_table::use_spelling(use));
            note.parameters = {{"use", spelling}};
            note.options = {"--use=" + spelling};
            return note;
        }
    }
    return std::nullopt;
}

} // namespace sine_table_check
