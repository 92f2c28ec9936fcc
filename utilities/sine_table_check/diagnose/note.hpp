// A note on a table: what the diagnosis found that explains it (a slip of
// its maker, text where numbers were meant) or that the reports should say
// of it (a file longer than its entries).
#ifndef SINE_TABLE_CHECK_DIAGNOSE_NOTE_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_NOTE_HPP

#include "sine_table/layout.hpp"
#include "sine_table_check/measure/summary.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sine_table_check {

// A value that a note gives of what it found: a shift or a header's bytes, a
// scale or an offset, the name of the angles.
struct NoteParameter {
    std::string name;
    std::variant<long long, double, std::string> value;
};

// A note: what it says, by a key that stays the same from release to
// release (big-endian, shift, ...), what was found of it, its line as the
// report prints it (with no newline), the entries it holds for, close of
// of, where it holds for entries, and the arguments of the tools' command
// line that read the table as it says, where it names another layout.
struct Note {
    struct Count {
        std::size_t close;
        std::size_t of;
    };
    std::string key;
    std::vector<NoteParameter> parameters;
    std::string text;
    std::optional<Count> count;
    std::vector<std::string> options;
    // Where the note names a reading of the bytes (their byte order, their
    // format, a header, another layout): that layout, and the figures of
    // the table read so.
    std::optional<sine_table::Layout> reading;
    std::optional<Summary> read_as;
};

} // namespace sine_table_check

#endif
