#include "sine_table_check/read/options.hpp"

#include "sine_table/program.hpp"

#include <getopt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sine_table_check {

namespace {

constexpr const char* help = "Measure each entry of a sine table against the correctly rounded sine of its\n"
                             "angle, in ulps, and report how accurate the table is.\n"
                             "\n"
                             "TABLE is read as sine_table_dump reads sintab.bin: little-endian binary32\n"
                             "entries, entry k for angle k. It is sintab.bin if not given; - reads\n"
                             "standard input.\n"
                             "\n"
                             "  -a, --angles=SET      the angles of the entries: sweep (the default), the\n"
                             "                          358428 angles that sine_table_dump prints, or\n"
                             "                          nominal, the 360000 angles k * 0.001 degrees\n"
                             "  -l, --list            list the entries beyond the tolerance, one a line,\n"
                             "                          tab-separated, in place of the report: index,\n"
                             "                          angle, entry, correctly rounded sine, error in\n"
                             "                          ulps, absolute error\n"
                             "      --json            print the report as one JSON object instead; with\n"
                             "                          --list, the entries beyond the tolerance in it\n"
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
    sine_table::usage_error(usage, status_trouble, "--%s=%s: %s", option, value, reason);
}

sine_table::AngleSet parse_angles(const char* value)
{
    for (const sine_table::AngleSet angles : {sine_table::AngleSet::sweep, sine_table::AngleSet::nominal}) {
        if (std::strcmp(value, sine_table::name_of(angles)) == 0) {
            return angles;
        }
    }
    bad_value("angles", value, "not sweep or nominal");
}

// What strtod reads as a finite number, not negative, as a whole argument:
// "+2", "5." and "1e3" as people write them. -0 is 0.
double parse_tolerance(const char* value)
{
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
    enum { json_option = 256, help_option, version_option };
    static const option long_options[] = {
        {"angles", required_argument, nullptr, 'a'},       {"list", no_argument, nullptr, 'l'},
        {"max-ulp", required_argument, nullptr, 'm'},      {"plot", required_argument, nullptr, 'p'},
        {"json", no_argument, nullptr, json_option},       {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option}, {nullptr, 0, nullptr, 0},
    };
    // getopt_long names the program as argv[0] does in its messages.
    argv[0] = const_cast<char*>(sine_table::program_name());
    Options options;
    for (int option = 0; (option = getopt_long(argc, argv, "a:lm:p:", long_options, nullptr)) != -1;) {
        switch (option) {
        case 'a':
            options.angles = parse_angles(optarg);
            break;
        case 'l':
            options.list = true;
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
            sine_table::print_help_and_exit(usage, help, status_trouble);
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
        sine_table::usage_error(usage, status_trouble, "extra operand '%s'", argv[optind]);
    }
    return options;
}

} // namespace sine_table_check
