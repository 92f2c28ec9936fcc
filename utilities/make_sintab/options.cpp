/*
 * Turns the command line into an Options value, or into a refusal text that says why it cannot be
 * used. One list of option rows, the program's own on either side of the layout's, serves both the
 * parsing and the help. read_options takes the options one by one through a callback, and only
 * then settles what depends on the whole line: whether the angles suit --for, which kind of file
 * is written, and whether that kind can hold the layout. parse_options wraps it for main, which
 * wants either options or a usage error.
 */
#include "make_sintab/options.hpp"

#include "make_sintab/source_writing.hpp"
#include "make_sintab/table_making.hpp"
#include "sine_table/command_line.hpp"
#include "sine_table/layout_options.hpp"
#include "sine_table/program.hpp"
#include "sine_table/text.hpp"

#include <vector>

namespace make_sintab {

namespace {

constexpr const char* usage = "Usage: make_sintab [OPTION]... [FILE]\n";
constexpr const char* help_start = "Write a sine table to FILE, sintab.bin if not given, correctly rounded: by\n"
                                   "default, for each angle of sine_table_dump's sweep, its sine in degrees\n"
                                   "rounded to binary32, in the table's format; the layout options write any\n"
                                   "other. A FILE that exists is replaced only with --force, whole or not at\n"
                                   "all, and left as it is if it already holds the table. FILE - is standard\n"
                                   "output. A FILE ending in .h, .c, .py, .json, .csv, .txt or .npy is written\n"
                                   "as source, in the fewest digits that read back as each entry.\n"
                                   "\n";
constexpr const char* help_end = "\n"
                                 "Exit status is 0 if the table was written, 1 if it could not be, 2 if the\n"
                                 "command line is wrong.\n";
// Added to the end of the help only where exact is false.
constexpr const char* built_without = "\nThis make_sintab was built without MPFR: an entry whose rounding the double\n"
                                      "sine cannot decide is its nearest value, which may be an ulp off.\n";

enum Id { force_option, nominal_option, for_option, kind_option, name_option, help_option, version_option };

// Whether name is an identifier, as C and Python take one.
bool is_identifier(const char* name)
{
    // Spelled out as ranges rather than with isalpha, whose answer depends on the locale. An empty
    // name is refused by the first test, since its terminating null is no letter.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(*name)) {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        if (!letter(*c) && !(*c >= '0' && *c <= '9')) {
            return false;
        }
    }
    return true;
}

// The command line as a comment gives it: its words, each quoted for a
// shell where it holds more than letters, digits and -=_.,/:+.
std::string command_of(int argc, char** argv)
{
    std::string command = "make_sintab";
    for (int k = 1; k < argc; ++k) {
        const std::string word = argv[k];
        // An empty word is not plain, so it appears as '' instead of vanishing from the command.
        const bool plain =
            !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                    "0123456789-=_.,/:+") == std::string::npos;
        std::string quoted = "'";
        // Nothing can be escaped inside single quotes, so a quote in the word closes the string,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'. The closing quote is
        // added below, where the quoted form is chosen.
        for (const char c : word) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        command += " " + (plain ? word : quoted + "'");
    }
    return command;
}

const std::string& kind_help()
{
    static const std::string help = "write FILE as " + std::string(sine_table::kind_spellings()) +
                                    " (by default as its extension says: .h, .c and .hpp a C array, .py a Python "
                                    "list, .json, .csv, .txt one value a line, .npy; any other bare bytes)";
    return help;
}

using sine_table::OptionValue;

// make_sintab's options: its own, then the layout's, then --help and
// --version.
sine_table::OptionRow own_rows[] = {
    {force_option, "force", 'f', OptionValue::none, "", "replace FILE if it exists"},
    {nominal_option, "nominal", 0, OptionValue::none, "", "the same as --angles=nominal"},
    {for_option, "for", 0, OptionValue::required, "nearest|linear",
     "write the table that best serves code reading it through a phase accumulator, by the entry a phase falls in "
     "(nearest) or interpolating to the next (linear), rather than the correctly rounded sines; each entry is "
     "rounded to the format, and sine_table_check --use measures the function it makes"},
    {kind_option, "kind", 0, OptionValue::required, "KIND", ""},
    {name_option, "name", 0, OptionValue::required, "NAME", "the name of the array in source (default sintab)"},
};
constexpr sine_table::OptionRow last_rows[] = {
    {help_option, "help", 0, OptionValue::none, "", "display this help and exit"},
    {version_option, "version", 0, OptionValue::none, "", "output version information and exit"},
};

// The help of --kind is composed at run time, so its row starts with an empty text and is filled
// in here. That must come before the static list is built from own_rows, which happens on the
// first call only.
const std::vector<sine_table::OptionRow>& rows()
{
    for (sine_table::OptionRow& row : own_rows) {
        if (row.id == kind_option) {
            row.help = kind_help();
        }
    }
    static const std::vector<sine_table::OptionRow> all =
        sine_table::rows_of({own_rows, sine_table::layout_option_rows(), last_rows});
    return all;
}

} // namespace

// The span views the function-local static list, so it stays valid after the call returns.
std::span<const sine_table::OptionRow> option_rows()
{
    return rows();
}

// Gives nullopt with the reason in refusal, or the finished options. --help and --version do not
// come back from here: they print and exit while the line is being read.
std::optional<Options> read_options(int argc, char** argv, std::string& refusal)
{
    Options options;
    sine_table::LayoutChoice layout;
    sine_table::CommandLine line(rows(), argc, argv);
    std::optional<sine_table::SourceKind> kind;
    // Returns an empty string for an option it accepts, and otherwise the text of the fault. The
    // captured kind stays empty unless --kind is given, which is how the choice further down tells
    // a request from a default.
    auto take = [&](const sine_table::OptionRow& row, const char* value) -> std::string {
        switch (row.id) {
        case kind_option:
            kind = sine_table::kind_named(value);
            return kind ? ""
                        : sine_table::option_fault(row, value,
                                                   "not a kind: " + std::string(sine_table::kind_spellings()));
        case name_option:
            if (!is_identifier(value)) {
                return sine_table::option_fault(row, value, "not a name that C and Python take");
            }
            options.name = value;
            return "";
        case force_option:
            options.force = true;
            return "";
        case for_option:
            options.for_use = sine_table::use_named(value);
            return options.for_use ? "" : sine_table::option_fault(row, value, "not nearest or linear");
        case nominal_option:
            // Passed on as --angles=nominal, so both spellings go through the same layout code.
            return layout.take(*sine_table::layout_option_named("angles"), "nominal");
        case help_option:
            sine_table::print_help_and_exit(
                usage,
                (std::string(help_start) + sine_table::options_help(rows()) + help_end + (exact ? "" : built_without))
                    .c_str(),
                status_failed);
        // Of the ids in the enum only version_option has no case of its own, so an option added to
        // the rows needs a case above, or it would print the version.
        default:
            sine_table::print_version_and_exit(status_failed);
        }
    };
    if (!sine_table::read_command_line(line, layout, take, options.file, options.layout, refusal)) {
        return std::nullopt;
    }
    // Checked after the whole line is read, because an option that changes the angles may come
    // after --for.
    if (options.for_use) {
        std::string why;
        if (!sine_table::turn_steps(options.layout.angles, why)) {
            refusal = "--for=" + std::string(sine_table::use_spelling(*options.for_use)) + ": " + why;
            return std::nullopt;
        }
    }
    // An explicit --kind wins, then the ending of the file's name, then binary. So table.py is
    // written as Python source without --kind, while sintab.bin gets bare bytes.
    options.kind = kind.value_or(sine_table::kind_of_name(options.file).value_or(sine_table::SourceKind::binary));
    if (options.kind != sine_table::SourceKind::binary) {
        // An empty text means that the layout can be written as this kind; anything else is the
        // refusal itself.
        refusal = source_refusal(options.layout, options.kind);
        if (!refusal.empty()) {
            return std::nullopt;
        }
    }
    options.command = command_of(argc, argv);
    return options;
}

Options parse_options(int argc, char** argv)
{
    return sine_table::options_or_usage_error(read_options, argc, argv, usage, status_usage);
}

} // namespace make_sintab
