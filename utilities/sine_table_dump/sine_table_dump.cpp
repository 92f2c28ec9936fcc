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
#include "sine_table_dump/writes.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

constexpr const char* table_name = "sintab.bin";

using sine_table_dump::lines_per_call;
using sine_table_dump::write_size;

// Lines are made in a buffer by the line writer, lines_per_call at a time,
// and handed to stdout (unbuffered, so no second copy) in writes of exactly
// write_size bytes, so that each starts at an offset of the output that is a
// multiple of write_size, whatever the lines' lengths: the page cache takes
// whole, aligned pieces fastest. A line may be split between two writes, as
// a full disk splits one anyway. The last write takes what is left. The
// buffer has room for lines_per_call of the longest lines beyond write_size,
// though lines are mostly a quarter of that long; what the last call made
// beyond write_size is moved to its start after each write. The buffer is
// static, so only the pages that the lines reach are ever mapped, and small,
// since mapping a page can cost as much as formatting a few thousand lines.
// A failed write ends the run at once, with what the system took of it
// written.
class Output {
public:
    explicit Output(sine_table_dump::WriteLines write_lines) : write_lines_(write_lines)
    {
        (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    }

    // The lines of the entries of angles first, first + 1, ...
    void lines(std::size_t first, std::span<const float> entries)
    {
        while (!entries.empty()) {
            const std::size_t count = std::min(entries.size(), lines_per_call);
            end_ = write_lines_(end_, first, entries.data(), count);
            if (buffered() >= write_size) {
                write_one();
            }
            first += count;
            entries = entries.subspan(count);
        }
    }

    // Writes out every line made, and closes stdout.
    void close()
    {
        sine_table::write_stdout(buffer_.data(), buffered(), EXIT_FAILURE);
        end_ = buffer_.data();
        sine_table::close_stdout(EXIT_FAILURE);
    }

private:
    [[nodiscard]] std::size_t buffered() const
    {
        return static_cast<std::size_t>(end_ - buffer_.data());
    }

    // Writes the first write_size bytes and keeps the rest, less than a
    // call's lines and so shorter than those bytes, at the start.
    void write_one()
    {
        sine_table::write_stdout(buffer_.data(), write_size, EXIT_FAILURE);
        const std::size_t rest = buffered() - write_size;
        std::memcpy(buffer_.data(), buffer_.data() + write_size, rest);
        end_ = buffer_.data() + rest;
    }

    sine_table_dump::WriteLines write_lines_;
    static inline std::array<char, sine_table_dump::buffer_size> buffer_;
    char* end_ = buffer_.data();
};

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
    Output out(write_lines);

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
    out.close();
    if (read_error != 0) {
        sine_table::fail_errno(EXIT_FAILURE, table_name, read_error);
    }
    if (lines < sine_table::sweep_length) {
        sine_table::fail_short_table(EXIT_FAILURE, table_name, lines, sine_table::sweep_length);
    }
    return EXIT_SUCCESS;
}
