// What the checker tells people: the report and its notes, the list of
// the entries beyond the tolerance, and the plot's words. Every name of a
// file in them is shown with escaped(), so that no byte of it upsets a
// terminal.
#ifndef SINE_TABLE_CHECK_RENDER_REPORT_HPP
#define SINE_TABLE_CHECK_RENDER_REPORT_HPP

#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/measure_entries.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/table_input.hpp"
#include "sine_table_check/render/plot_svg.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace sine_table_check {

// The notes' lines, for a table named so.
std::string notes_text(const Options& options, const char* table_name, const std::vector<Note>& notes);

// The figures of the table read as a note says, where it names a reading:
// "read as big-endian binary32: 358428 of 358428 correctly rounded, ...".
std::string read_as_text(const Options& options, const Note& note);

// The label of a row of the histogram, and whether the report shows it: the
// first row, those that hold entries, and the row of entries not finite.
std::string row_label(std::size_t row, const char* unit);
bool row_shown(const Summary& summary, std::size_t row);

// The report, with the notes, and for a short table its last lines, which
// say so and give the verdict.
std::string report(const Options& options, const Table& table, const Measured& measured,
                   const std::vector<Note>& notes);

// The lines of --list, one for each entry it lists.
std::string list_text(const Options& options, const std::vector<Named>& listed);

// What the plot says of the table in words.
PlotWords plot_words(const Options& options, const Table& table, const Measured& measured,
                     const std::vector<Note>& notes);

} // namespace sine_table_check

#endif
