/*
 * Takes a table from its entries to finished texts. The entries are measured first, the notes are
 * then drawn from the summary, and the status, the plot and the report are made from both. Nothing
 * is written here: each text goes back to the caller in the output.
 */
#include "sine_table_check/check_run.hpp"

#include "sine_table_check/json_report.hpp"
#include "sine_table_check/report.hpp"
#include "sine_table_check/summary.hpp"

#include <vector>

namespace sine_table_check {

CheckOutput check_table(const Options& options, Table& table, bool plotted, bool plot_on_stdout)
{
    const Checked checked = check_entries(options, table, plotted);
    const Summary& summary = checked.summary;
    const std::vector<Note> found = notes(options, table, summary);
    CheckOutput output;
    // A short table fails even when every entry it holds is within the tolerance.
    output.status = summary.beyond == 0 && !is_short(options, table) ? status_within : status_beyond;
    if (plotted) {
        output.svg = checked.plot->svg(plot_words(options, table, summary, found));
    }
    // Tested before --list, since with both options the list goes inside the object.
    if (options.json) {
        output.out = json_report(options, table, summary, found, checked.list, output.status);
    } else if (options.list) {
        output.out = checked.list;
        output.err = notes_text(found);
    } else {
        (plot_on_stdout ? output.err : output.out) = report(options, table, summary, found);
    }
    return output;
}

} // namespace sine_table_check
