// The diagnosis of a table: the notes that explain it where it is beyond its
// tolerance or short (the slips of its maker, for which it reads on in the
// table for the bytes they need), and a file longer than its entries.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_NOTES_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_NOTES_HPP

#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/summary.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/table_input.hpp"

#include <vector>

namespace sine_table_check {

std::vector<Note> diagnose(const Options& options, Table& table, const Summary& summary, bool is_short);

} // namespace sine_table_check

#endif
