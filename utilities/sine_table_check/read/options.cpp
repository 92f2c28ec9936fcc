#include "sine_table_check/read/options.hpp"

#include "sine_table/program.hpp"
#include "sine_table/text.hpp"

#include <getopt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace sine_table_check {

namespace {

constexpr const char* help_start = "Measure each entry of a sine table against the correctly rounded sine of its\n"
                                   "angle, in ulps, and report how accurate the table is.\n"
                                   "\n"
                                   "TABLE is read as sine_table_dump reads sintab.bin: little-endian binary32\n"
                                   "entries, entry k for angle k, unless the options give another layout. It is\n"
                                   "sintab.bin if not given; - reads standard input. An integer entry's error is\n"
                                   "in units of 1 (LSB) rather than ulps.\n"
                                   "\n";
constexpr const char* help_end = "  -l, --list[=all]      list the entries beyond the tolerance (with =all,\n"
                                 "                          every entry), one a line, tab-separated, in place\n"
                                 "                          of the report: index, angle, entry, correctly\n"
                                 "                          rounded value, error in ulps, absolute error\n"
                                 "      --json            print the report as one JSON object instead; with\n"
                                 "                          --list, the entries listed in it\n"
                                 "  -m, --max-ulp=X       the tolerance: the largest error in ulps that passes\n"
                                 "                          (default 0.5: correctly rounded, but for the sign\n"
                                 "                          of a zero; 0: correctly rounded, bit for bit)\n"
                                 "  -p, --plot=FILE.svg   also draw the errors against the angle in FILE.svg,\n"
                                 "                          which is replaced only once the plot is whole;\n"
                                 "                          - draws them on standard output, and the report\n"
                                 "                          goes to standard error\n"
                                 "      --help            display this help and exit\n"
                                 "      --version         output version information and exit\n"
                                 "\n"
                                 "Exit status is 0 if every entry is within the tolerance, 1 if some entry is\n"
                                 "beyond it or the table is short, 2 if trouble.\n";

[[noreturn]] void bad_value(const char* option, const char* value, const char* reason)
{
    sine_table::usage_error(usage, status_trouble, "--%s=%s: %s", option, sine_table::escaped(value).c_str(), reason);
}

// What strtod reads as a finite number, not negative, as a whole argument:
// "+2", "5." and "1e3" as people write them. -0 is 0.
double parse_tolerance(const char* value)
{
    if (value == nullptr) {
        sine_table::usage_error(usage, status_trouble);
    }
    char* end = nullptr;
    const double tolerance = std::strtod(value, &end);
    if (end == value || *end != '\0' || !std::isfinite(tolerance) || tolerance < 0) {
        bad_value("max-ulp", value, "not a non-negative number");
    }
    return tolerance + 0.0;
}

} // namespace

std::string tolerance_text(double tolerance)
{
    char text[40];
    for (int digits = 6; digits <= 17; ++digits) {
        (void)std::snprintf(text, sizeof text, "%.*g", digits, tolerance + 0.0);
        if (std::strtod(text, nullptr) == tolerance) {
            break;
        }
    }
    return text;
}

Options parse_options(int argc, char** argv)
{
    enum { json_option = 256, help_option, version_option, layout_option = 512 };
    std::vector<option> long_options = {
        {"list", optional_argument, nullptr, 'l'},   {"max-ulp", required_argument, nullptr, 'm'},
        {"plot", required_argument, nullptr, 'p'},   {"json", no_argument, nullptr, json_option},
        {"help", no_argument, nullptr, help_option}, {"version", no_argument, nullptr, version_option},
    };
    for (std::size_t o = 0; o < sine_table::layout_options.size(); ++o) {
        const sine_table::LayoutOption& layout = sine_table::layout_options[o];
        // --angles is -a too.
        const int code = o == sine_table::angles_option ? 'a' : layout_option + static_cast<int>(o);
        long_options.push_back({layout.name, layout.takes_value ? required_argument : no_argument, nullptr, code});
    }
    long_options.push_back({nullptr, 0, nullptr, 0});
    // getopt_long names the program as argv[0] does in its messages.
    argv[0] = const_cast<char*>(sine_table::program_name());
    Options options;
    sine_table::LayoutChoice layout;
    for (int option = 0; (option = getopt_long(argc, argv, "a:l::m:p:", long_options.data(), nullptr)) != -1;) {
        if (option == 'a' || option >= layout_option) {
            const std::size_t o =
                option == 'a' ? sine_table::angles_option : static_cast<std::size_t>(option - layout_option);
            if (const std::string reason = layout.take(o, optarg); !reason.empty()) {
                if (optarg == nullptr) {
                    sine_table::usage_error(usage, status_trouble, "--%s: %s", sine_table::layout_options[o].name,
                                            reason.c_str());
                }
                bad_value(sine_table::layout_options[o].name, optarg, reason.c_str());
            }
            continue;
        }
        switch (option) {
        case 'l':
            if (optarg != nullptr && std::strcmp(optarg, "all") != 0) {
                bad_value("list", optarg, "not all");
            }
            options.list = true;
            options.list_all = options.list_all || optarg != nullptr;
            break;
        case 'm':
            options.tolerance = parse_tolerance(optarg);
            options.tolerance_text = tolerance_text(options.tolerance);
            break;
        case 'p':
            options.plot = optarg;
            break;
        case json_option:
            options.json = true;
            break;
        case help_option:
            sine_table::print_help_and_exit(
                usage, (std::string(help_start) + sine_table::layout_help + help_end).c_str(), status_trouble);
        case version_option:
            sine_table::print_version_and_exit(status_trouble);
        default:
            sine_table::usage_error(usage, status_trouble);
        }
    }
    if (optind < argc) {
        options.table = argv[optind++];
    }
    if (optind < argc) {
        sine_table::usage_error(usage, status_trouble, "extra operand '%s'", sine_table::escaped(argv[optind]).c_str());
    }
    if (const std::string reason = layout.make(options.layout); !reason.empty()) {
        sine_table::usage_error(usage, status_trouble, "%s", reason.c_str());
    }
    return options;
}

} // namespace sine_table_check
