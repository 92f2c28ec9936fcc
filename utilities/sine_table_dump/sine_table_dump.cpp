// sine_table_dump: print the sine table "sintab.bin" beside the angles it is
// meant for, one line "sin(<angle>) = <entry>" per angle of a sweep from 0 to
// 360 degrees in steps of 0.001.
//
// The table is a bare file of little-endian binary32 values, one per angle.
// The tool computes no sines: it shows what the table holds, so that tables
// can be checked, diffed and grepped. It takes no arguments; it writes its
// lines with the fastest line writer that the CPU supports.

#include "lines.hpp"
#include "path_choice.hpp"
#include "sweep.hpp"
#include "table.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

constexpr const char* program_name = "sine_table_dump";
constexpr const char* table_name = "sintab.bin";

[[noreturn]] void fail(const char* what, const char* reason)
{
    (void)std::fprintf(stderr, "%s: %s: %s\n", program_name, what, reason);
    std::exit(EXIT_FAILURE);
}

[[noreturn]] void fail_errno(const char* what)
{
    fail(what, std::strerror(errno));
}

// Lines are built in a buffer by the line writer, lines_per_call at a time,
// and handed to stdout (unbuffered, so no second copy) in writes of whole
// lines, each of at least write_size bytes but the last. The buffer has room
// for lines_per_call of the longest lines beyond write_size, but lines are
// mostly a quarter of that long. The buffer is static, so only the pages that
// the lines reach are ever mapped, and small, since mapping a page can cost
// as much as formatting a few thousand lines. It is flushed before the lines
// that could overfill it are made, so the lines of a block stay in it until
// the next block is read. A failed write ends the run at once.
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
            if (static_cast<std::size_t>(end_ - buffer_.data()) >= write_size) {
                flush();
            }
            const std::size_t count = std::min(entries.size(), lines_per_call);
            end_ = write_lines_(end_, first, entries.data(), count);
            first += count;
            entries = entries.subspan(count);
        }
    }

    // Output is only known to have reached its file once the last write and
    // the close have succeeded: a full disk, for one, may show up only here.
    void close()
    {
        flush();
        if (std::fclose(stdout) != 0) {
            fail_errno("write error");
        }
    }

private:
    void flush()
    {
        const auto length = static_cast<std::size_t>(end_ - buffer_.data());
        if (length != 0 && std::fwrite(buffer_.data(), 1, length, stdout) != length) {
            fail_errno("write error");
        }
        end_ = buffer_.data();
    }

    static constexpr std::size_t lines_per_call = 1024;
    static constexpr std::size_t write_size = std::size_t{128} * 1024;

    sine_table_dump::WriteLines write_lines_;
    static inline std::array<char,
                             write_size + lines_per_call * sine_table_dump::max_line_length + sine_table_dump::slack>
        buffer_;
    char* end_ = buffer_.data();
};

void report_short_table(std::size_t entries)
{
    std::array<char, 128> reason{};
    (void)std::snprintf(reason.data(), reason.size(), "table too short: %zu whole entries, %zu needed", entries,
                        sine_table::sweep_length);
    fail(table_name, reason.data());
}

} // namespace

int main(int argc, char** argv)
{
    const sine_table_dump::WriteLines write_lines =
        sine_table_dump::line_writer(sine_table_dump::chosen_path(argc, argv));
    std::FILE* fo = std::fopen(table_name, "rb");
    if (fo == nullptr) {
        fail_errno(table_name);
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
        fail(table_name, std::strerror(read_error));
    }
    if (lines < sine_table::sweep_length) {
        report_short_table(lines);
    }
    return EXIT_SUCCESS;
}
