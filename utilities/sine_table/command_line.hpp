// A tool's command line as one table of its options: each row gives an
// option's names, its value, and its words in --help, from which both the
// help text and getopt_long's tables are made, and by which a wrong value
// is named in its message. The checker and make_sintab each have one, the
// layout's rows (layout_options.hpp) among their own.
#ifndef SINE_TABLE_COMMAND_LINE_HPP
#define SINE_TABLE_COMMAND_LINE_HPP

#include "sine_table/program.hpp"

#include <getopt.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sine_table {

enum class OptionValue { none, required, optional };

struct OptionRow {
    // What the tool's code calls the option.
    int id;
    // Its long name, and its short one, or 0.
    std::string_view name;
    char short_name;
    OptionValue value;
    // Its value in --help: "SET" for --angles=SET.
    std::string_view value_name;
    // What --help says of it, one paragraph, wrapped to the help's width,
    // with '~' for a space where a line must not break.
    std::string_view help;
};

// One tool's rows, the parts' in order: its own, the layout's, and so on.
std::vector<OptionRow> rows_of(std::initializer_list<std::span<const OptionRow>> parts);

// The lines of --help for the rows: each option, then its words from the
// 25th column, wrapped to 78 columns, the lines after the first indented by
// two more.
std::string options_help(std::span<const OptionRow> rows);

// Text wrapped to lines of at most width columns, each after indent spaces
// (the first after first_indent), each line ended; a '~' is a space that
// does not break.
std::string wrapped(std::string_view text, std::size_t first_indent, std::size_t indent, std::size_t width = 78);

// The options of a command line, read with getopt_long from the rows.
class CommandLine {
public:
    CommandLine(std::span<const OptionRow> rows, int argc, char** argv);

    // The next option's row, with its value (nullptr where none is given);
    // nullopt at the end of the options. A wrong option, whose fault
    // getopt_long has printed, is the row nullptr.
    struct Given {
        const OptionRow* row;
        const char* value;
    };
    std::optional<Given> next();

    // The operands after the options.
    [[nodiscard]] std::span<char*> operands() const;

    // Sets operand to the one operand where one is given. Returns what is
    // wrong where more are ("extra operand 'b.bin'"), or "".
    [[nodiscard]] std::string take_operand(const char*& operand) const;

private:
    std::span<const OptionRow> rows_;
    int argc_;
    char** argv_;
    std::vector<option> long_options_;
    std::string short_options_;
};

// The options that read(argc, argv, refusal), a tool's reading of its
// command line, gives; where it gives none, ends the program with what is
// wrong (unless getopt_long has said it), the usage line and status.
template <typename Read>
auto options_or_usage_error(Read read, int argc, char** argv, const char* usage, int status)
{
    std::string refusal;
    auto options = read(argc, argv, refusal);
    if (!options) {
        if (refusal.empty()) {
            usage_error(usage, status);
        }
        usage_error(usage, status, "%s", refusal.c_str());
    }
    return *options;
}

// "--name=value: reason", or "--name: reason" for a value not given, the
// value escaped: how a wrong value is said.
std::string option_fault(const OptionRow& row, const char* value, std::string_view reason);

// A decimal number, finite, all of text, as people write one: "2", "+2",
// "5.", ".25", "1e-3"; no hexadecimal, no spaces, no "inf" or "nan". -0 is 0.
std::optional<double> decimal_number(std::string_view text);

// A whole number of at most most_digits digits, all of text: no sign.
std::optional<std::uint64_t> whole_number(std::string_view text, std::size_t most_digits);

} // namespace sine_table

#endif
