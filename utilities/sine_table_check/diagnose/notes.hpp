// The diagnosis of a table: the notes that explain it where it is beyond its
// tolerance or short (the slips of its maker, another layout), and a file
// longer than its entries. It reads nothing itself: the run reads on in
// the table first for the bytes that the diagnosis may look at.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_NOTES_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_NOTES_HPP

#include "sine_table/entries.hpp"
#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/summary.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sine_table_check {

// What the diagnosis looks at of a table: its bytes after the header, as a
// view; whether they are all the file's; and the file's size, where known.
struct TableView {
    sine_table::TableBytes bytes;
    bool whole;
    std::optional<std::uintmax_t> size;
};

// How many bytes after the header the diagnosis of a table so measured may
// look at: none where there is nothing to diagnose.
std::size_t diagnosed_bytes(const Options& options, const Summary& summary, bool is_short);

// The notes of a table so measured, and of what it holds read as they say,
// as the plan measures it.
std::vector<Note> diagnose(const Options& options, const Plan& plan, const TableView& table, const Summary& summary,
                           bool is_short);

} // namespace sine_table_check

#endif
