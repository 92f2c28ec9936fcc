/*
 * Runs a check in a fixed order, read, measure, diagnose and render, each step working on the
 * bytes and the summary left by those before it. The listing is separate, and walks the same
 * entries a block per call until none are left.
 */
#include "sine_table_check/check_run.hpp"

#include "sine_table_check/diagnose/notes.hpp"
#include "sine_table_check/measure/measure_entries.hpp"

#include <algorithm>
#include <vector>

namespace sine_table_check {

Checked check_table(const Options& options, const Plan& plan, Table& table)
{
    table.read_entries(options.layout);
    Measured measured = measure_entries(options, plan, table.bytes());
    if (options.use && !measured.is_short()) {
        measured.use = measure_use(options, sine_table::Entries(options.layout, table.bytes()));
    }
    // The diagnosis may look on in the table, past its entries.
    table.read_on(diagnosed_bytes(options, measured.summary, measured.is_short()));
    // Made after read_on, so that the view covers the bytes just read as well.
    const TableView view{table.bytes(), table.read_whole(), table.size()};
    const std::vector<Note> notes = diagnose(options, plan, view, measured.summary, measured.is_short());
    Checked checked;
    // A short table is beyond even where each entry it holds is within.
    checked.status = measured.summary.beyond == 0 && !measured.is_short() ? status_within : status_beyond;
    checked.documents = render(options, plan, table, measured, notes, checked.status);
    checked.entries = measured.summary.entries;
    checked.needed = measured.needed;
    return checked;
}

bool TableListing::next(std::string& text)
{
    if (next_ >= entries_) {
        return false;
    }
    const std::size_t end = std::min(entries_, next_ + block);
    const std::vector<Named> listed = listed_entries(options_, plan_, table_.bytes(), next_, end);
    text = listed_text(options_, plan_, listed, listed_);
    // listed_ counts entries listed and next_ entries gone through, so the two can differ.
    listed_ += listed.size();
    next_ = end;
    return true;
}

} // namespace sine_table_check
