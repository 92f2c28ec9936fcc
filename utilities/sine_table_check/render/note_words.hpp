// The notes in words: each note's line as the report, the list's notes, the
// JSON's "text" and the plot print it, from what the diagnosis found, in
// words that say the fix.
#ifndef SINE_TABLE_CHECK_RENDER_NOTE_WORDS_HPP
#define SINE_TABLE_CHECK_RENDER_NOTE_WORDS_HPP

#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/read/options.hpp"

#include <string>

namespace sine_table_check {

// The note's line, with no newline: "note: the entries are shifted by +1
// entry: ..." for a table named so, checked with the options.
std::string note_text(const Options& options, const char* table_name, const Note& note);

} // namespace sine_table_check

#endif
