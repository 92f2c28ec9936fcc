// The measuring of every entry that the table holds, on a few threads: what
// the reports say of the entries, as values and with no text.
#ifndef SINE_TABLE_CHECK_MEASURE_MEASURE_ENTRIES_HPP
#define SINE_TABLE_CHECK_MEASURE_MEASURE_ENTRIES_HPP

#include "sine_table_check/measure/error_bins.hpp"
#include "sine_table_check/measure/summary.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/table_input.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace sine_table_check {

struct Measured {
    Summary summary;
    // The entries beyond the tolerance, in order, where --list asks for them.
    std::vector<Named> beyond;
    // The plot's bins, where a plot is asked for.
    std::optional<ErrorBins> bins;
    // The angles' count: a table with fewer entries is short.
    std::size_t needed = 0;

    [[nodiscard]] bool is_short() const
    {
        return summary.entries < needed;
    }
};

// Measures every entry that the table holds against its angle, and
// summarises, lists (with --list) and bins (where plotted) what it finds.
Measured measure_entries(const Options& options, const Table& table, bool plotted);

} // namespace sine_table_check

#endif
