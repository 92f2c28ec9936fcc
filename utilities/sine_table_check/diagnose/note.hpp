// A note on a table: what the diagnosis found that explains it (a slip of
// its maker, another layout, text where numbers were meant) or that the
// reports should say of it (a file longer than its entries), as data: a
// key that stays the same from release to release, what was found, and
// for a slip its parts. The words are render's (render/note_words.hpp).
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

// One part of what a slip is (cosines, a shift, big-endian bytes): its key,
// what was found of it, and where it is a reading of the bytes in another
// format, that format.
struct NotePart {
    std::string key;
    std::vector<NoteParameter> parameters;
    const sine_table::Format* format = nullptr;
};

// A note: its key (a slip's parts' keys joined by +: big-endian, shift,
// cosine+shift, ...), a slip's parts in the order its words say them, what
// was found of the note as a whole after them, how many of the entries it
// holds for and of how many, where it holds for entries, and the arguments
// of the tools' command line that read the table as it says, where it
// names another layout.
struct Note {
    struct Count {
        std::size_t close;
        std::size_t of;
    };
    std::string key;
    std::vector<NotePart> parts;
    std::vector<NoteParameter> parameters;
    std::optional<Count> count;
    std::vector<std::string> options;
    // Whether the options are all it takes to check the table, or read the
    // bytes that a slip of the values is found in.
    bool options_check = true;
    // The angles a slip's entries are for, where they are not the table's.
    std::optional<sine_table::AngleSet> other_angles;
    // What the note quotes of the file, as it is there: a line of text.
    std::string quoted;
    // Where the note names a reading of the bytes (their byte order, their
    // format, a header, another layout): that layout, and the figures of
    // the table read so.
    std::optional<sine_table::Layout> reading;
    std::optional<Summary> read_as;
};

// What a note found, its parts' first and then its own: as the JSON lists
// them.
inline std::vector<NoteParameter> all_parameters(const Note& note)
{
    std::vector<NoteParameter> all;
    for (const NotePart& part : note.parts) {
        all.insert(all.end(), part.parameters.begin(), part.parameters.end());
    }
    all.insert(all.end(), note.parameters.begin(), note.parameters.end());
    return all;
}

// The value of a parameter that the note (or one of its parts) gives.
inline const NoteParameter* find_parameter(const std::vector<NoteParameter>& parameters, const std::string& name)
{
    for (const NoteParameter& parameter : parameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

} // namespace sine_table_check

#endif
