/*
 * Turns rows of options into aligned help text and into the tables getopt_long reads, then reports
 * each option found as a pointer to its row. Constructing a CommandLine builds the tables and
 * restarts getopt_long; next() is then called until it gives nullopt, and only then do the
 * operands start at optind. That index and optarg are getopt_long's globals, so two command lines
 * cannot be read in turns. The number readers accept a text whole or not at all.
 */
#include "sine_table/command_line.hpp"

#include "sine_table/program.hpp"
#include "sine_table/text.hpp"

#include <charconv>
#include <cmath>

namespace sine_table {

namespace {

// getopt_long returns an option's short name, or this plus its row's index.
constexpr int first_long_code = 256;

// An option as --help shows it: "-a, --angles=SET", "    --list[=all]".
std::string option_words(const OptionRow& row)
{
    // Four spaces take the place of "-a, ", so that the long names line up.
    std::string words = row.short_name != 0 ? std::string("-") + row.short_name + ", " : "    ";
    words += "--";
    words += row.name;
    if (row.value == OptionValue::required) {
        words += "=";
        words += row.value_name;
    } else if (row.value == OptionValue::optional) {
        words += "[=";
        words += row.value_name;
        words += "]";
    }
    return words;
}

} // namespace

std::string wrapped(std::string_view text, std::size_t first_indent, std::size_t indent, std::size_t width)
{
    std::string out;
    std::size_t column = 0;
    std::size_t line_indent = first_indent;
    bool line_empty = true;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        text.remove_prefix(start);
        const std::string_view word = text.substr(0, text.find(' '));
        text.remove_prefix(word.size());
        // The 1 is the space before the word: at column 72 of 78 a five-letter word still fits, a
        // six-letter one starts a new line. A word wider than the line is not split but overruns
        // it.
        if (!line_empty && column + 1 + word.size() > width) {
            out += "\n";
            line_empty = true;
            line_indent = indent;
        }
        if (line_empty) {
            out.append(line_indent, ' ');
            column = line_indent;
            line_empty = false;
        } else {
            out += ' ';
            ++column;
        }
        // A word of help may hold a '~' where it must not be broken.
        for (const char c : word) {
            out += c == '~' ? ' ' : c;
        }
        column += word.size();
    }
    if (!line_empty) {
        out += "\n";
    }
    return out;
}

std::vector<OptionRow> rows_of(std::initializer_list<std::span<const OptionRow>> parts)
{
    std::vector<OptionRow> rows;
    for (const std::span<const OptionRow> part : parts) {
        for (const OptionRow& row : part) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::string options_help(std::span<const OptionRow> rows)
{
    constexpr std::size_t help_column = 24;
    std::string out;
    for (const OptionRow& row : rows) {
        std::string line = "  " + option_words(row);
        // At least one space must part the option from its help: "  -a, --angles=SET" is 18
        // characters and gets 6 spaces, while one of 24 or more has its help start on the next
        // line.
        if (line.size() + 1 > help_column) {
            out += line + "\n";
            out += wrapped(row.help, help_column, help_column + 2);
        } else {
            line.append(help_column - line.size(), ' ');
            const std::string help = wrapped(row.help, help_column, help_column + 2);
            // The help was wrapped with its first indent so that its columns count right; the
            // option's words now fill those 24 columns, so the indent is cut off.
            out += line + help.substr(help_column);
        }
    }
    return out;
}

// Keeps a view of the rows, not a copy: they must outlive this object and every Given it hands
// out.
CommandLine::CommandLine(std::span<const OptionRow> rows, int argc, char** argv) : rows_(rows), argc_(argc), argv_(argv)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const OptionRow& row = rows[r];
        const int has_arg = row.value == OptionValue::none       ? no_argument
                            : row.value == OptionValue::required ? required_argument
                                                                 : optional_argument;
        // Without a short name, row 3 gets 259, clear of the character codes, and next() subtracts
        // 256 to find the row again.
        const int code = row.short_name != 0 ? row.short_name : first_long_code + static_cast<int>(r);
        // getopt_long reads the name as a C string, so the view's characters must end in a null.
        // The null flag makes it return the code instead of storing it.
        long_options_.push_back({row.name.data(), has_arg, nullptr, code});
        if (row.short_name != 0) {
            short_options_ += row.short_name;
            short_options_ += row.value == OptionValue::none ? "" : row.value == OptionValue::required ? ":" : "::";
        }
    }
    // An all-zero row marks the table's end for getopt_long.
    long_options_.push_back({nullptr, 0, nullptr, 0});
    // getopt_long names the program as argv[0] does in its messages; 0
    // starts it afresh, should a command line have been read before.
    argv_[0] = const_cast<char*>(program_name());
    optind = 0;
}

std::optional<CommandLine::Given> CommandLine::next()
{
    const int code = getopt_long(argc_, argv_, short_options_.c_str(), long_options_.data(), nullptr);
    if (code == -1) {
        return std::nullopt;
    }
    if (code >= first_long_code && static_cast<std::size_t>(code - first_long_code) < rows_.size()) {
        return Given{&rows_[static_cast<std::size_t>(code - first_long_code)], optarg};
    }
    for (const OptionRow& row : rows_) {
        if (row.short_name != 0 && row.short_name == code) {
            return Given{&row, optarg};
        }
    }
    // getopt_long's '?' for a wrong option ends here, having matched no row.
    return Given{nullptr, nullptr};
}

std::span<char*> CommandLine::operands() const
{
    return {argv_ + optind, static_cast<std::size_t>(argc_ - optind)};
}

std::string CommandLine::take_operand(const char*& operand) const
{
    const std::span<char*> given = operands();
    if (!given.empty()) {
        // With no operand given the caller's value stays, so it can hold a default.
        operand = given[0];
    }
    return given.size() > 1 ? "extra operand '" + escaped(given[1]) + "'" : "";
}

std::string option_fault(const OptionRow& row, const char* value, std::string_view reason)
{
    std::string fault = "--";
    fault += row.name;
    if (value != nullptr) {
        fault += '=';
        fault += escaped(value);
    }
    fault += ": ";
    fault += reason;
    return fault;
}

std::optional<double> decimal_number(std::string_view text)
{
    // from_chars takes no leading plus, which people write.
    if (text.starts_with('+') && !text.starts_with("+-")) {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses "2x" and "0x10", which parse only in part; isfinite refuses "inf" and
    // "nan", which from_chars accepts.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Adding +0.0 turns -0.0 into +0.0 and changes no other value.
    return value + 0.0;
}

std::optional<std::uint64_t> whole_number(std::string_view text, std::size_t most_digits)
{
    std::uint64_t value = 0;
    // Leading zeros count as digits: "007" needs most_digits of at least 3.
    if (text.empty() || text.size() > most_digits) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace sine_table
