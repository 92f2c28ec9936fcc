// What a check writes, rendered from what the steps before found: the text
// for stdout, the notes that go apart from it, and the plot.
#ifndef SINE_TABLE_CHECK_RENDER_DOCUMENTS_HPP
#define SINE_TABLE_CHECK_RENDER_DOCUMENTS_HPP

#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/measure_entries.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/table_input.hpp"

#include <string>
#include <vector>

namespace sine_table_check {

struct Documents {
    // The report; with --list the list alone; with --json the one object,
    // which holds all.
    std::string main;
    // With --list (and no --json), the notes, for which the list has no
    // room.
    std::string notes;
    // The plot, where one is asked for.
    std::string svg;
};

// The documents that the options ask for; the status is the check's.
Documents render(const Options& options, const Table& table, const Measured& measured, const std::vector<Note>& notes,
                 int status);

} // namespace sine_table_check

#endif
