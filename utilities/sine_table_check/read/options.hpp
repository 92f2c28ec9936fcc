// The checker's command line: the table, its layout (the angles of its
// entries, their format, byte order and header), the tolerance, and what to
// print beside the report.
#ifndef SINE_TABLE_CHECK_READ_OPTIONS_HPP
#define SINE_TABLE_CHECK_READ_OPTIONS_HPP

#include "sine_table/command_line.hpp"
#include "sine_table/layout.hpp"
#include "sine_table/source_kinds.hpp"
#include "sine_table/table_use.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sine_table_check {

inline constexpr int status_within = 0;
inline constexpr int status_beyond = 1;
inline constexpr int status_trouble = 2;

struct Options {
    const char* table = "sintab.bin";
    sine_table::Layout layout;
    bool list = false;
    // With list, every entry rather than those beyond the tolerance.
    bool list_all = false;
    // The report, and with list the list, as one JSON object.
    bool json = false;
    double tolerance = 0.5;
    // The tolerance as the report and the plot print it.
    std::string tolerance_text = "0.5";
    // The plot's file, "-" for stdout, or none; and whether it names the
    // checker's stdout ("-", /dev/stdout, the file stdout was sent to).
    const char* plot = nullptr;
    bool plot_to_stdout = false;
    // What picks a table kept as source out of its file (--kind, --array,
    // --column), and which of the layout's options were given, which a
    // source that declares its own format is held to.
    std::optional<sine_table::SourceKind> kind;
    std::string array;
    std::string column;
    bool format_given = false;
    bool scale_given = false;
    bool offset_given = false;
    // --use: the function that a phase accumulator of phase_bits makes of
    // the table, measured beside its entries, in exact arithmetic or in
    // binary32's; with --tone, a tone of that many cycles in a record of
    // samples.
    std::optional<sine_table::Use> use;
    int phase_bits = 32;
    bool binary32_arithmetic = false;
    std::uint64_t tone = 0;
    std::uint64_t samples = std::uint64_t{1} << 20;
    // The table kept as source, once it is read: its entries' lines and
    // what it declares, for the reports to name.
    const struct SourceTable* source = nullptr;
};

// "entry 129", or for a table kept as source "entry 129 (line 18)".
std::string entry_words(const Options& options, std::size_t k);

// The line of entry k in its source, or 0.
std::uint32_t line_of(const Options& options, std::size_t k);

// The checker's options, as rows of its command line's table: the layout's,
// then its own.
std::span<const sine_table::OptionRow> option_rows();

// The options of the command line, or what is wrong with them in refusal
// ("" where getopt_long has said it). --help and --version print theirs
// and end the program.
std::optional<Options> read_options(int argc, char** argv, std::string& refusal);

// The same, where a wrong one ends the program with a usage message and
// status_trouble.
Options parse_options(int argc, char** argv);

inline constexpr const char* usage = "Usage: sine_table_check [OPTION]... [TABLE]\n";

// The tolerance as "%g" prints it, with more digits where "%g" would not
// read back as the same number; -0 is 0.
std::string tolerance_text(double tolerance);

} // namespace sine_table_check

#endif
