// make_sintab: write a sine table for sine_table_dump and sine_table_check,
// correctly rounded.
//
// Writes FILE (default "sintab.bin") in a layout: by default the dump's, for
// each angle of its sweep the sine in degrees rounded to binary32. The
// layout options write any other (the angles k * D degrees, N steps of a
// turn, a quarter wave; binary16, Q15 or offset binary; big-endian; after a
// header), each entry the correctly rounded value of its sine, from the
// double sine where that decides it and from MPFR where it does not. With
// --nominal, the table that such tables often are instead: the sines of the
// 360,000 nominal angles k * 0.001 degrees, which drift away from the
// sweep's. The table replaces FILE whole or not at all. Exit status 0 when
// it is written, 1 when it cannot be, 2 for a wrong command line.
//
// A file that exists is a maker's table until shown otherwise: it is
// replaced only with --force, or left as it is where it already holds the
// very table, so that making the sample twice is no error. "-" writes the
// table to stdout, but not to a terminal.

#include "sine_table/file_replacement.hpp"
#include "sine_table/layout.hpp"
#include "sine_table/program.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"
#include "sine_table/standard_streams.hpp"
#include "sine_table/text.hpp"
#if SINE_TABLE_EXACT
#include "sine_table/exact.hpp"
#else
#include "sine_table/precise_sine.hpp"
#endif

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int status_failed = 1;
constexpr int status_usage = 2;

constexpr const char* usage = "Usage: make_sintab [OPTION]... [FILE]\n";
constexpr const char* help_start = "Write a sine table to FILE, sintab.bin if not given, correctly rounded: by\n"
                                   "default, for each angle of sine_table_dump's sweep, its sine in degrees\n"
                                   "rounded to binary32, in the table's format; the layout options write any\n"
                                   "other. A FILE that exists is replaced only with --force, whole or not at\n"
                                   "all, and left as it is if it already holds the table. FILE - is standard\n"
                                   "output.\n"
                                   "\n"
                                   "  -f, --force           replace FILE if it exists\n"
                                   "      --nominal         the same as --angles=nominal\n";
#if SINE_TABLE_EXACT
constexpr const char* built_without = "";
#else
constexpr const char* built_without = "\nThis make_sintab was built without MPFR: an entry whose rounding the double\n"
                                      "sine cannot decide is its nearest value, which may be an ulp off.\n";
#endif
constexpr const char* help_end = "      --help            display this help and exit\n"
                                 "      --version         output version information and exit\n"
                                 "\n"
                                 "Exit status is 0 if the table was written, 1 if it could not be, 2 if the\n"
                                 "command line is wrong.\n";

struct Options {
    sine_table::Layout layout;
    bool force = false;
    const char* file = "sintab.bin";
};

Options parse_options(int argc, char** argv)
{
    enum { nominal_option = 256, help_option, version_option, layout_option = 512 };
    std::vector<option> long_options = {
        {"force", no_argument, nullptr, 'f'},
        {"nominal", no_argument, nullptr, nominal_option},
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
    };
    for (std::size_t o = 0; o < sine_table::layout_options.size(); ++o) {
        const sine_table::LayoutOption& layout = sine_table::layout_options[o];
        const int code = o == sine_table::angles_option ? 'a' : layout_option + static_cast<int>(o);
        long_options.push_back({layout.name, layout.takes_value ? required_argument : no_argument, nullptr, code});
    }
    long_options.push_back({nullptr, 0, nullptr, 0});
    // getopt_long names the program as argv[0] does in its messages.
    argv[0] = const_cast<char*>(sine_table::program_name());
    Options options;
    sine_table::LayoutChoice layout;
    for (int option = 0; (option = getopt_long(argc, argv, "fa:", long_options.data(), nullptr)) != -1;) {
        if (option == 'a' || option >= layout_option || option == nominal_option) {
            const std::size_t o = option == 'a' || option == nominal_option
                                      ? sine_table::angles_option
                                      : static_cast<std::size_t>(option - layout_option);
            const char* value = option == nominal_option ? "nominal" : optarg;
            if (const std::string reason = layout.take(o, value); !reason.empty()) {
                sine_table::usage_error(usage, status_usage, "--%s%s%s: %s", sine_table::layout_options[o].name,
                                        value != nullptr ? "=" : "",
                                        value != nullptr ? sine_table::escaped(value).c_str() : "", reason.c_str());
            }
            continue;
        }
        switch (option) {
        case 'f':
            options.force = true;
            break;
        case help_option:
            sine_table::print_help_and_exit(
                usage, (std::string(help_start) + sine_table::layout_help + help_end + built_without).c_str(),
                status_failed);
        case version_option:
            sine_table::print_version_and_exit(status_failed);
        default:
            sine_table::usage_error(usage, status_usage);
        }
    }
    if (optind < argc) {
        options.file = argv[optind++];
    }
    if (optind < argc) {
        sine_table::usage_error(usage, status_usage, "extra operand '%s'", sine_table::escaped(argv[optind]).c_str());
    }
    if (const std::string reason = layout.make(options.layout); !reason.empty()) {
        sine_table::usage_error(usage, status_usage, "%s", reason.c_str());
    }
    return options;
}

#if !SINE_TABLE_EXACT
// Without MPFR, an entry that neither sine decides is the double sine's
// nearest value, or for binary64 the precise sine's hi, which is the
// correctly rounded one nearly always.
double nearest_without_mpfr(const sine_table::Layout& layout, sine_table::Angle angle, double sine)
{
    if (layout.format->encoding == sine_table::Encoding::binary64) {
        return sine_table::precise_sine(angle).hi;
    }
    return sine_table::round_to(*layout.format, sine_table::target_of(layout, sine));
}
#endif

// The table of the layout: its header, of zeros, and each entry's
// correctly rounded value. Built without MPFR, an entry whose rounding the
// double sine cannot decide is that sine's nearest value, which may be an
// ulp off: about one entry of the sweep's, for one.
std::vector<unsigned char> table_of(const sine_table::Layout& layout)
{
    std::vector<unsigned char> table(layout.table_bytes());
    sine_table::AnglesInOrder angles(layout.angles);
    const sine_table::Encoding encoding = layout.format->encoding;
    for (std::size_t k = 0; k < layout.entries(); ++k) {
        const sine_table::Angle angle = angles(k);
        const double sine = sine_table::sine(angle);
#if SINE_TABLE_EXACT
        const double value = sine_table::correctly_rounded(layout, angle, sine);
#else
        const auto rounded = sine_table::certainly_rounded(layout, angle, sine);
        const double value = rounded ? *rounded : nearest_without_mpfr(layout, angle, sine);
#endif
        // A correctly rounded value is one of the format's.
        const auto bits = sine_table::bits_of_value(encoding, value);
        sine_table::put_bits(bits.value_or(0), encoding, layout.big_endian,
                             &table[layout.header + k * layout.entry_bytes()]);
    }
    return table;
}

// Whether path holds exactly these bytes; where it cannot be read to tell,
// the errno of the call that failed.
struct Holds {
    bool same = false;
    int error = 0;
};

Holds holds(const char* path, const std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return {false, errno};
    }
    std::vector<unsigned char> held(bytes.size() + 1);
    const std::size_t got = std::fread(held.data(), 1, held.size(), file);
    const int error = std::ferror(file) != 0 ? errno : 0;
    (void)std::fclose(file);
    return {error == 0 && got == bytes.size() && std::equal(bytes.begin(), bytes.end(), held.begin()), error};
}

// To stdout, which the shell has opened: not a terminal, where a binary
// table makes no sense.
void write_to_stdout(const std::vector<unsigned char>& table)
{
    if (isatty(STDOUT_FILENO) != 0) {
        sine_table::fail(status_failed, "standard output", "is a terminal, and the table is binary");
    }
    sine_table::write_stdout(table.data(), table.size(), status_failed);
    sine_table::close_stdout(status_failed);
}

// Replaces the file, with --force, unless it already holds the table. A file
// that is not a regular one (a device, a FIFO) holds no table to keep.
void write_to_file(const Options& options, const std::vector<unsigned char>& table)
{
    struct stat status {};
    if (stat(options.file, &status) == 0 && S_ISREG(status.st_mode)) {
        const Holds held = holds(options.file, table);
        if (held.same) {
            return;
        }
        if (!options.force && held.error != 0) {
            const std::string reason = std::string(std::strerror(held.error)) +
                                       ", so whether it holds the table cannot be told (--force replaces it)";
            sine_table::fail(status_failed, options.file, reason.c_str());
        }
        if (!options.force) {
            sine_table::fail(status_failed, options.file, "File exists (--force replaces it)");
        }
    }
    sine_table::FileReplacement file;
    if (!file.open(options.file)) {
        sine_table::fail_errno(status_failed, file.refused().c_str(), errno);
    }
    if (std::fwrite(table.data(), 1, table.size(), file.stream()) != table.size() || !file.commit()) {
        sine_table::fail_errno(status_failed, options.file, errno);
    }
}

// What the message of memory that runs out names: the file, once it is
// known.
const char* file_for_messages = "sintab.bin";

// Memory that runs out is said and ends the run, rather than thrown: where
// it is that short, there may be none left to throw bad_alloc with.
[[noreturn]] void out_of_memory()
{
    sine_table::fail_errno(status_failed, file_for_messages, ENOMEM);
}

} // namespace

int main(int argc, char** argv)
{
    sine_table::set_program_name("make_sintab");
    sine_table::hold_standard_streams();
    std::set_new_handler(out_of_memory);
    const Options options = parse_options(argc, argv);
    file_for_messages = std::strcmp(options.file, "-") == 0 ? "standard output" : options.file;
    try {
        const std::vector<unsigned char> table = table_of(options.layout);
        if (std::strcmp(options.file, "-") == 0) {
            write_to_stdout(table);
        } else {
            write_to_file(options, table);
        }
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
    return EXIT_SUCCESS;
}
