// The options that choose a table's layout, which the checker and
// make_sintab both take, as rows of their command lines' tables: each with
// its help and its rule, checked as it is given; the layout they choose
// once all are given, with every conflict between them refused; and the
// options that give a layout back, as the notes print them.
#ifndef SINE_TABLE_LAYOUT_OPTIONS_HPP
#define SINE_TABLE_LAYOUT_OPTIONS_HPP

#include "sine_table/command_line.hpp"
#include "sine_table/layout.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sine_table {

// The layout options' ids among a tool's rows.
enum LayoutOptionId : int {
    angles_option = 1000,
    wave_option,
    closed_option,
    format_option,
    scale_option,
    offset_option,
    big_endian_option,
    header_option,
};

// Their rows, in the order --help gives them: --angles (-a), --wave,
// --closed, --format, --scale, --offset, --big-endian, --header.
std::span<const OptionRow> layout_option_rows();

// Whether a row is one of them.
bool is_layout_option(const OptionRow& row);

// The row of the layout option of that long name, or none.
const OptionRow* layout_option_named(std::string_view name);

// The largest scale and offset, in size: from 2^53 on every double is a
// whole number, and rounding scale * sin + offset means nothing.
inline constexpr double most_scale = 0x1p53;

// The options given so far, then the layout they make: --scale may come
// before --format, which sets the scale's default.
class LayoutChoice {
public:
    // Takes a layout option with its value (nullptr for one that takes
    // none). Returns what is wrong with it, as its message says it
    // ("--scale=0: not a number above 0 and up to 2^53"), or "".
    std::string take(const OptionRow& row, const char* value);

    // The layout they choose. Returns what is wrong with them together
    // ("--closed: ..."), or "".
    std::string make(Layout& layout) const;

    // Whether --format, --scale and --offset were given, which a table
    // that declares its own format (kept as source) is held to.
    [[nodiscard]] bool format_given() const
    {
        return format_given_;
    }
    [[nodiscard]] bool scale_given() const
    {
        return scale_.has_value();
    }
    [[nodiscard]] bool offset_given() const
    {
        return offset_.has_value();
    }

private:
    bool format_given_ = false;
    Layout layout_;
    std::optional<double> scale_;
    std::optional<double> offset_;
};

// Reads a tool's command line: the layout's options into choice, each
// other with take(row, value), which returns what is wrong with it or "";
// its one operand, if given; then the layout they choose. Returns whether
// all is right, else sets refusal to what is wrong with the first that is
// ("" where getopt_long has said it).
template <typename Take>
bool read_command_line(CommandLine& line, LayoutChoice& choice, Take take, const char*& operand, Layout& layout,
                       std::string& refusal)
{
    refusal.clear();
    while (const auto given = line.next()) {
        if (given->row == nullptr) {
            return false;
        }
        refusal =
            is_layout_option(*given->row) ? choice.take(*given->row, given->value) : take(*given->row, given->value);
        if (!refusal.empty()) {
            return false;
        }
    }
    refusal = line.take_operand(operand);
    if (refusal.empty()) {
        refusal = choice.make(layout);
    }
    return refusal.empty();
}

// The angle set a spelling of --angles names: sweep, nominal, step=D or
// turn=N. Returns the reason it names none, or "".
std::string parse_angles(std::string_view spelling, AngleSet& angles);

// The arguments that choose the layout, each as one word of a command line
// (--format=q15): none for the default.
std::vector<std::string> layout_arguments(const Layout& layout);

} // namespace sine_table

#endif
