// What a check of a table writes, once its entries are read: the plot's
// document, where one is asked for, the text for stdout and for stderr, and
// the status. The tool writes them where they go; the fuzzer looks at them
// in memory.
#ifndef SINE_TABLE_CHECK_CHECK_RUN_HPP
#define SINE_TABLE_CHECK_CHECK_RUN_HPP

#include "sine_table_check/options.hpp"
#include "sine_table_check/table_input.hpp"

#include <string>

namespace sine_table_check {

struct CheckOutput {
    std::string svg;
    std::string out;
    std::string err;
    int status = status_within;
};

// Measures the entries that the table holds, looks for the slips where the
// table is beyond its tolerance or short, and writes what the options ask
// for: with --list, stdout is the list alone and the notes go to stderr;
// with the plot on stdout, the report goes to stderr; --json puts all in
// its one object.
CheckOutput check_table(const Options& options, Table& table, bool plotted, bool plot_on_stdout);

} // namespace sine_table_check

#endif
