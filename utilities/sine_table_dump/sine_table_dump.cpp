// sine_table_dump: print the sine table "sintab.bin" beside the angles it is
// meant for, one line "sin(<angle>) = <entry>" per angle of a sweep from 0 to
// 360 degrees in steps of 0.001.
//
// The table is a bare file of little-endian binary32 values, one per angle.
// The tool computes no sines: it shows what the table holds, so that tables
// can be checked, diffed and grepped. It takes no arguments; it writes its
// lines with the fastest line writer that the CPU supports.

#include "sine_table/program.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table/table.hpp"
#include "sine_table_dump/line_writer_choice.hpp"
#include "sine_table_dump/lines.hpp"
#include "sine_table_dump/output.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

constexpr const char* table_name = "sintab.bin";

// Unbuffered stdout takes each piece in one write, with no second copy. A
// failed write ends the run at once, with what the system took of it written.
void write_to_stdout(const char* bytes, std::size_t size)
{
    sine_table::write_stdout(bytes, size, EXIT_FAILURE);
}

} // namespace

int main(int argc, char** argv)
{
    sine_table::set_program_name("sine_table_dump");
    const sine_table_dump::WriteLines write_lines = sine_table_dump::chosen_line_writer(argc, argv).write;
    std::FILE* fo = std::fopen(table_name, "rb");
    if (fo == nullptr) {
        sine_table::fail_errno(EXIT_FAILURE, table_name, errno);
    }
    sine_table::TableReader table(fo);
    (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    sine_table_dump::Output out(write_lines, write_to_stdout);

    // The reader hands out at most one entry per angle, so the entries end
    // the sweep no later than the limit does.
    std::size_t lines = 0;
    for (std::span<const float> block = table.next_block(); !block.empty(); block = table.next_block()) {
        out.lines(lines, block);
        lines += block.size();
    }

    // The lines of the entries read before a failed read are written out
    // before it is reported. Closing a stream that was only read loses nothing.
    const int read_error = table.error();
    (void)std::fclose(fo);
    out.flush();
    sine_table::close_stdout(EXIT_FAILURE);
    if (read_error != 0) {
        sine_table::fail_errno(EXIT_FAILURE, table_name, read_error);
    }
    if (lines < sine_table::sweep_length) {
        sine_table::fail_short_table(EXIT_FAILURE, table_name, lines, sine_table::sweep_length);
    }
    return EXIT_SUCCESS;
}
