// make_sintab's command line: the table's file, its layout, and --force.
#ifndef MAKE_SINTAB_OPTIONS_HPP
#define MAKE_SINTAB_OPTIONS_HPP

#include "sine_table/command_line.hpp"
#include "sine_table/layout.hpp"
#include "sine_table/source_kinds.hpp"
#include "sine_table/table_use.hpp"

#include <optional>
#include <span>
#include <string>

namespace make_sintab {

inline constexpr int status_failed = 1;
inline constexpr int status_usage = 2;

struct Options {
    sine_table::Layout layout;
    bool force = false;
    // With --for, the use whose best table is written in place of the
    // correctly rounded one.
    std::optional<sine_table::Use> for_use;
    const char* file = "sintab.bin";
    // What the file is written as (--kind, else what FILE's extension says,
    // else bare bytes), the array's name in source, and the command line,
    // which source gives in its first comment.
    sine_table::SourceKind kind = sine_table::SourceKind::binary;
    std::string name = "sintab";
    std::string command;
};

// make_sintab's options, as rows of its command line's table: its own,
// then the layout's.
std::span<const sine_table::OptionRow> option_rows();

// The options of the command line, or what is wrong with them in refusal
// ("" where getopt_long has said it). --help and --version print theirs
// and end the program.
std::optional<Options> read_options(int argc, char** argv, std::string& refusal);

// The same, where a wrong one ends the program with a usage message and
// status_usage.
Options parse_options(int argc, char** argv);

} // namespace make_sintab

#endif
