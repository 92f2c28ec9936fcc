// The measuring of every entry that the table holds, on a few threads: what
// the reports say of the entries, as values and with no text.
#ifndef SINE_TABLE_CHECK_MEASURE_MEASURE_ENTRIES_HPP
#define SINE_TABLE_CHECK_MEASURE_MEASURE_ENTRIES_HPP

#include "sine_table/entries.hpp"
#include "sine_table_check/measure/error_bins.hpp"
#include "sine_table_check/measure/summary.hpp"
#include "sine_table_check/measure/use_error.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace sine_table_check {

using sine_table::TableBytes;

struct Measured {
    Summary summary;
    // The entries that --list lists, in order (listed_entries).
    std::vector<Named> listed;
    // The plot's bins, where a plot is asked for.
    std::optional<ErrorBins> bins;
    // The angles' count: a table with fewer entries is short.
    std::size_t needed = 0;
    // The entry of the largest error among those whose correctly rounded
    // value is normal, where the largest of all is at 0 or a subnormal,
    // whose ulp is tiny: a residual of 2.8e-9 at 0 is 2e36 ulps.
    std::optional<Named> worst_normal;
    // With --use, the figures of the table's function, where it is whole.
    std::optional<UseFigures> use;

    [[nodiscard]] bool is_short() const
    {
        return summary.entries < needed;
    }
};

// Measures every entry that the table's bytes (after the header) hold
// against its angle, and summarises and bins (where the plan asks) what it
// finds.
Measured measure_entries(const Options& options, const Plan& plan, TableBytes bytes);

// The summary of the entries that bytes (from the first entry) hold, read
// as the options' layout says, where that may be another than the table
// was read for; with the exact errors that the plan asks for.
Summary measure_layout(const Options& options, const Plan& plan, TableBytes bytes);

// Measures entries first to end - 1 again, and gives those that --list
// lists: those beyond the tolerance, or with --list=all every one. A stretch
// at a time, the listing of a table of any length takes little memory.
std::vector<Named> listed_entries(const Options& options, const Plan& plan, TableBytes bytes, std::size_t first,
                                  std::size_t end);

} // namespace sine_table_check

#endif
