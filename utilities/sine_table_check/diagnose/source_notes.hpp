// The notes that only a table kept as source can have: a declared size
// that the initialiser does not fill (the compiler fills the rest with
// zeros), values the declared type cannot hold (and what the compiler
// stores instead), decimals printed with too few digits to hold the
// format, and a CSV's angles that are not the layout's.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_SOURCE_NOTES_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_SOURCE_NOTES_HPP

#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/summary.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/source_table.hpp"

#include <vector>

namespace sine_table_check {

// The notes of the options' source, none where there is none.
std::vector<Note> source_notes(const Options& options, const Summary& summary);

// How many of the layout's entries are correctly rounded once printed as
// the source prints its values and read back as it reads them: all those
// printed with enough digits.
std::size_t entries_printable(const Options& options, const Printed& printed, std::size_t count);

} // namespace sine_table_check

#endif
