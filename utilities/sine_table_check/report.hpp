// What the checker tells people: the report, its notes, and the plot's
// words. Every name of a file in them is shown with escaped(), so that no
// byte of it upsets a terminal.
#ifndef SINE_TABLE_CHECK_REPORT_HPP
#define SINE_TABLE_CHECK_REPORT_HPP

#include "sine_table_check/options.hpp"
#include "sine_table_check/plot.hpp"
#include "sine_table_check/slips.hpp"
#include "sine_table_check/summary.hpp"
#include "sine_table_check/table_input.hpp"

#include <string>
#include <vector>

namespace sine_table_check {

// The notes: the slips that explain a table beyond its tolerance or short,
// which are looked for only then (reading on in the table for the bytes
// they need), and a file longer than the entries that are checked.
std::vector<Note> notes(const Options& options, Table& table, const Summary& summary);

// The notes' lines.
std::string notes_text(const std::vector<Note>& notes);

// Whether the table holds fewer entries than its angles.
bool is_short(const Options& options, const Table& table);

// The label of a row of the histogram, and whether the report shows it: the
// first row, those that hold entries, and the row of entries not finite.
std::string row_label(std::size_t row);
bool row_shown(const Summary& summary, std::size_t row);

// The report, with the notes, and for a short table its last lines, which
// say so and give the verdict.
std::string report(const Options& options, const Table& table, const Summary& summary, const std::vector<Note>& notes);

// What the plot says of the table in words.
Plot::Words plot_words(const Options& options, const Table& table, const Summary& summary,
                       const std::vector<Note>& notes);

} // namespace sine_table_check

#endif
