// A check of a table, once its entries are read: measured, diagnosed and
// rendered, each step from what the one before it found. The tool routes
// what it renders to stdout, stderr and the plot's file; the fuzzer looks
// at it in memory.
#ifndef SINE_TABLE_CHECK_CHECK_RUN_HPP
#define SINE_TABLE_CHECK_CHECK_RUN_HPP

#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"
#include "sine_table_check/read/table_input.hpp"
#include "sine_table_check/render/documents.hpp"

#include "sine_table/entries.hpp"

#include <cstddef>
#include <string>

namespace sine_table_check {

struct Checked {
    Documents documents;
    int status = status_within;
    // The whole entries the table holds, and the angles' count: a table
    // with fewer is short.
    std::size_t entries = 0;
    std::size_t needed = 0;
};

// Reads the table's entries, measures them, looks for the slips where the
// table is beyond its tolerance or short (reading on in it first for the
// bytes they need), and renders what the plan asks for: the check's run,
// which the tool and the fuzz target share.
Checked check_table(const Options& options, const Plan& plan, Table& table);

// With --list, the listed entries, measured again and rendered a block at a
// time, in order.
class TableListing final : public Listing {
public:
    TableListing(const Options& options, const Plan& plan, const Table& table)
        : options_(options), plan_(plan), table_(table),
          entries_(sine_table::Entries(options.layout, table.bytes()).count())
    {}

    bool next(std::string& text) override;

private:
    static constexpr std::size_t block = 8192;

    const Options& options_;
    const Plan& plan_;
    const Table& table_;
    std::size_t entries_;
    std::size_t next_ = 0;
    std::size_t listed_ = 0;
};

} // namespace sine_table_check

#endif
