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

#include "make_sintab/options.hpp"
#include "make_sintab/source_writing.hpp"
#include "make_sintab/table_making.hpp"
#include "sine_table/file_replacement.hpp"
#include "sine_table/program.hpp"
#include "sine_table/standard_streams.hpp"
#include "sine_table/text.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using make_sintab::Options;
using make_sintab::status_failed;

// Whether path holds exactly the table; where it cannot be read to tell,
// the errno of the call that failed.
struct Holds {
    bool same = false;
    int error = 0;
};

Holds holds(const char* path, const sine_table::Layout& layout, const std::vector<unsigned char>& entries)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return {false, errno};
    }
    // Each block of the table against as many bytes of the file, then no
    // byte more.
    std::vector<unsigned char> held;
    const bool same = make_sintab::for_each_block(layout, entries, [&](const unsigned char* bytes, std::size_t size) {
        held.resize(size);
        return std::fread(held.data(), 1, size, file) == size && std::equal(bytes, bytes + size, held.begin());
    });
    const bool at_end = same && std::fgetc(file) == EOF;
    const int error = std::ferror(file) != 0 ? errno : 0;
    (void)std::fclose(file);
    return {error == 0 && at_end, error};
}

// To stdout, which the shell has opened: not a terminal, where a binary
// table makes no sense.
void write_to_stdout(const sine_table::Layout& layout, const std::vector<unsigned char>& entries, bool binary)
{
    if (binary && isatty(STDOUT_FILENO) != 0) {
        sine_table::fail(status_failed, "standard output", "is a terminal, and the table is binary");
    }
    (void)make_sintab::for_each_block(layout, entries, [](const unsigned char* bytes, std::size_t size) {
        sine_table::write_stdout(bytes, size, status_failed);
        return true;
    });
    sine_table::close_stdout(status_failed);
}

// Replaces the file, with --force, unless it already holds the table. A file
// that is not a regular one (a device, a FIFO) holds no table to keep.
void write_to_file(const Options& options, const sine_table::Layout& layout, const std::vector<unsigned char>& entries)
{
    struct stat status {};
    if (stat(options.file, &status) == 0 && S_ISREG(status.st_mode)) {
        const Holds held = holds(options.file, layout, entries);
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
    const bool written =
        make_sintab::for_each_block(layout, entries, [&](const unsigned char* bytes, std::size_t size) {
            return std::fwrite(bytes, 1, size, file.stream()) == size;
        });
    if (!written || !file.commit()) {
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
    const Options options = make_sintab::parse_options(argc, argv);
    file_for_messages = std::strcmp(options.file, "-") == 0 ? "standard output" : options.file;
    try {
        std::vector<unsigned char> contents = make_sintab::entry_bytes(options.layout, options.for_use);
        // Source is written whole, its header its own.
        const bool binary = options.kind == sine_table::SourceKind::binary;
        sine_table::Layout written = options.layout;
        if (!binary) {
            contents = make_sintab::source_file(options.layout, contents, options.kind, options.name, options.command);
            written.header = 0;
        }
        if (std::strcmp(options.file, "-") == 0) {
            write_to_stdout(written, contents, binary);
        } else {
            write_to_file(options, written, contents);
        }
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
    return EXIT_SUCCESS;
}
