// make_sintab: write a sample sine table for sine_table_dump and
// sine_table_check.
//
// Writes FILE (default "sintab.bin") in the table's format: for each angle of
// the dump's sweep, its sine in degrees rounded to binary32. With --nominal,
// the table that such tables often are instead: the sines of the 360,000
// nominal angles k * 0.001 degrees, which drift away from the sweep's. The
// table replaces FILE whole or not at all. Exit status 0 when it is written,
// 1 when it cannot be, 2 for a wrong command line.
//
// A file that exists is a maker's table until shown otherwise: it is
// replaced only with --force, or left as it is where it already holds the
// very table, so that making the sample twice is no error. "-" writes the
// table to stdout, but not to a terminal.

#include "sine_table/file_replacement.hpp"
#include "sine_table/program.hpp"
#include "sine_table/sine.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table/table.hpp"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int status_failed = 1;
constexpr int status_usage = 2;

constexpr const char* usage = "Usage: make_sintab [OPTION]... [FILE]\n";
constexpr const char* help = "Write a sample sine table to FILE, sintab.bin if not given: for each angle of\n"
                             "sine_table_dump's sweep, its sine in degrees rounded to binary32, in the\n"
                             "table's format. A FILE that exists is replaced only with --force, whole or\n"
                             "not at all, and left as it is if it already holds the table. FILE - is\n"
                             "standard output.\n"
                             "\n"
                             "  -f, --force     replace FILE if it exists\n"
                             "      --nominal   write the sines of the 360,000 nominal angles k * 0.001\n"
                             "                    degrees instead, as a table made for them holds\n"
                             "      --help      display this help and exit\n"
                             "      --version   output version information and exit\n"
                             "\n"
                             "Exit status is 0 if the table was written, 1 if it could not be, 2 if the\n"
                             "command line is wrong.\n";

struct Options {
    bool nominal = false;
    bool force = false;
    const char* file = "sintab.bin";
};

Options parse_options(int argc, char** argv)
{
    enum { nominal_option = 256, help_option, version_option };
    static const option long_options[] = {
        {"force", no_argument, nullptr, 'f'},
        {"nominal", no_argument, nullptr, nominal_option},
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long names the program as argv[0] does in its messages.
    argv[0] = const_cast<char*>(sine_table::program_name());
    Options options;
    for (int option = 0; (option = getopt_long(argc, argv, "f", long_options, nullptr)) != -1;) {
        switch (option) {
        case 'f':
            options.force = true;
            break;
        case nominal_option:
            options.nominal = true;
            break;
        case help_option:
            sine_table::print_help_and_exit(usage, help, status_failed);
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
        sine_table::usage_error(usage, status_usage, "extra operand '%s'", argv[optind]);
    }
    return options;
}

void put_entry(std::vector<unsigned char>& table, std::size_t k, double sine)
{
    sine_table::encode_entry(static_cast<float>(sine), &table[k * sine_table::entry_size]);
}

std::vector<unsigned char> sweep_table()
{
    std::vector<unsigned char> table(sine_table::table_size);
    sine_table::for_each_angle([&](std::size_t k, float i) {
        put_entry(table, k, sine_table::sine({i, sine_table::degrees_per_turn}));
    });
    return table;
}

std::vector<unsigned char> nominal_table()
{
    std::vector<unsigned char> table(sine_table::nominal_length * sine_table::entry_size);
    for (std::size_t k = 0; k < sine_table::nominal_length; ++k) {
        put_entry(table, k, sine_table::sine({static_cast<double>(k), sine_table::millidegrees_per_turn}));
    }
    return table;
}

// Whether path holds exactly these bytes: false where it cannot be read.
bool holds(const char* path, const std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::vector<unsigned char> held(bytes.size() + 1);
    const std::size_t got = std::fread(held.data(), 1, held.size(), file);
    (void)std::fclose(file);
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), held.begin());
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
        if (holds(options.file, table)) {
            return;
        }
        if (!options.force) {
            sine_table::fail(status_failed, options.file, "File exists (--force replaces it)");
        }
    }
    sine_table::FileReplacement file;
    if (!file.open(options.file) || std::fwrite(table.data(), 1, table.size(), file.stream()) != table.size() ||
        !file.commit()) {
        sine_table::fail_errno(status_failed, options.file, errno);
    }
}

} // namespace

int main(int argc, char** argv)
{
    sine_table::set_program_name("make_sintab");
    const Options options = parse_options(argc, argv);
    const std::vector<unsigned char> table = options.nominal ? nominal_table() : sweep_table();
    if (std::strcmp(options.file, "-") == 0) {
        write_to_stdout(table);
    } else {
        write_to_file(options, table);
    }
    return EXIT_SUCCESS;
}
