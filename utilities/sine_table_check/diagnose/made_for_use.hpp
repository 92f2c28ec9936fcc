// The note of a table made for a use rather than of the correctly rounded
// sines: each entry the value that serves reading it through a phase best
// (make_sintab --for), rounded to the format, which the check of its
// entries alone would call wrong.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_MADE_FOR_USE_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_MADE_FOR_USE_HPP

#include "sine_table/entries.hpp"
#include "sine_table_check/diagnose/note.hpp"

#include <optional>

namespace sine_table_check {

// The note, of the entries in bytes (from the first), where the layout's angles are evenly spaced and the table holds
// all its entries, each the best one for linear interpolation or for
// nearest, as make_sintab --for makes it.
std::optional<Note> made_for_use_note(const sine_table::Layout& layout, sine_table::TableBytes bytes);

} // namespace sine_table_check

#endif
