#include "make_sintab/options.hpp"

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
                                   "output.\n"
                                   "\n";
constexpr const char* help_end = "\n"
                                 "Exit status is 0 if the table was written, 1 if it could not be, 2 if the\n"
                                 "command line is wrong.\n";
constexpr const char* built_without = "\nThis make_sintab was built without MPFR: an entry whose rounding the double\n"
                                      "sine cannot decide is its nearest value, which may be an ulp off.\n";

enum Id { force_option, nominal_option, help_option, version_option };

using sine_table::OptionValue;

// make_sintab's options: its own, then the layout's, then --help and
// --version.
constexpr sine_table::OptionRow own_rows[] = {
    {force_option, "force", 'f', OptionValue::none, "", "replace FILE if it exists"},
    {nominal_option, "nominal", 0, OptionValue::none, "", "the same as --angles=nominal"},
};
constexpr sine_table::OptionRow last_rows[] = {
    {help_option, "help", 0, OptionValue::none, "", "display this help and exit"},
    {version_option, "version", 0, OptionValue::none, "", "output version information and exit"},
};

const std::vector<sine_table::OptionRow>& rows()
{
    static const std::vector<sine_table::OptionRow> all =
        sine_table::rows_of({own_rows, sine_table::layout_option_rows(), last_rows});
    return all;
}

} // namespace

std::span<const sine_table::OptionRow> option_rows()
{
    return rows();
}

std::optional<Options> read_options(int argc, char** argv, std::string& refusal)
{
    Options options;
    sine_table::LayoutChoice layout;
    sine_table::CommandLine line(rows(), argc, argv);
    auto take = [&](const sine_table::OptionRow& row, const char* /*value*/) -> std::string {
        switch (row.id) {
        case force_option:
            options.force = true;
            return "";
        case nominal_option:
            return layout.take(*sine_table::layout_option_named("angles"), "nominal");
        case help_option:
            sine_table::print_help_and_exit(
                usage,
                (std::string(help_start) + sine_table::options_help(rows()) + help_end + (exact ? "" : built_without))
                    .c_str(),
                status_failed);
        default:
            sine_table::print_version_and_exit(status_failed);
        }
    };
    if (!sine_table::read_command_line(line, layout, take, options.file, options.layout, refusal)) {
        return std::nullopt;
    }
    return options;
}

Options parse_options(int argc, char** argv)
{
    return sine_table::options_or_usage_error(read_options, argc, argv, usage, status_usage);
}

} // namespace make_sintab
