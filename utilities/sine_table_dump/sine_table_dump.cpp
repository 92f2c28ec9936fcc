// sine_table_dump: print the sine table "sintab.bin" beside the angles it is
// meant for, one line "sin(<angle>) = <entry>" per angle of a sweep from 0 to
// 360 degrees in steps of 0.001.
//
// The table is a bare file of little-endian binary32 values, one per angle.
// The tool computes no sines: it shows what the table holds, so that tables
// can be checked, diffed and grepped. It takes no arguments.

#include "fixed_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* program_name = "sine_table_dump";
constexpr const char* table_name = "sintab.bin";

// The angle is held in single precision and the step in double: each advance
// adds in double and rounds back to single, so the angles drift away from
// k * 0.001 and the sweep visits 358,428 of them (not 360,000). The tables are
// laid out for exactly this sweep, so the arithmetic must stay as it is.
static_assert(FLT_EVAL_METHOD == 0, "the sweep needs float and double arithmetic in their own precision");
constexpr double step = 0.001;
constexpr float limit = 360.0F;
constexpr std::size_t sweep_length = 358428;

constexpr std::size_t entry_size = 4;
constexpr std::size_t table_size = sweep_length * entry_size;

[[noreturn]] void fail(const char* what, const char* reason)
{
    (void)std::fprintf(stderr, "%s: %s: %s\n", program_name, what, reason);
    std::exit(EXIT_FAILURE);
}

[[noreturn]] void fail_errno(const char* what)
{
    fail(what, std::strerror(errno));
}

float advance(float i)
{
    return static_cast<float>(static_cast<double>(i) + step);
}

// Hands out the entries of the table in file order, reading it in large
// blocks. Never reads past the entries the sweep uses, so a longer file (even
// an endless one) costs no more than a table of exactly that size.
class Table {
public:
    explicit Table(std::FILE* fo) : fo_(fo) {}

    // Stores the next entry in test; false once no whole entry is left.
    bool next(float& test)
    {
        if (position_ == entries_ && !refill()) {
            return false;
        }
        test = decode(&block_[position_ * entry_size]);
        ++position_;
        return true;
    }

private:
    static constexpr std::size_t block_size = std::size_t{64} * 1024;

    // Entries are little-endian whatever the host's byte order.
    static float decode(const unsigned char* bytes)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, bytes, entry_size);
        if constexpr (std::endian::native == std::endian::big) {
            bits = (bits >> 24) | ((bits >> 8) & 0xFF00) | ((bits << 8) & 0xFF0000) | (bits << 24);
        }
        return std::bit_cast<float>(bits);
    }

    // fread returns short only at the end of the file or on an error, so a
    // partial entry can only be the table's last bytes, and is dropped. Once
    // the sweep's bytes are in, it is asked for none and reads nothing.
    bool refill()
    {
        const std::size_t bytes = std::fread(block_.data(), 1, std::min(block_.size(), unread_), fo_);
        if (std::ferror(fo_) != 0) {
            fail_errno(table_name);
        }
        unread_ -= bytes;
        entries_ = bytes / entry_size;
        position_ = 0;
        return entries_ != 0;
    }

    std::FILE* fo_;
    std::array<unsigned char, block_size> block_;
    std::size_t unread_ = table_size;
    std::size_t entries_ = 0;
    std::size_t position_ = 0;
};

// Lines are built in a large buffer and handed to stdout (unbuffered, so no
// second copy) in few large writes. A failed write ends the run at once.
class Output {
public:
    Output()
    {
        (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    }

    void line(float i, float test)
    {
        if (buffer_.end() - end_ < static_cast<std::ptrdiff_t>(max_line_length)) {
            flush();
        }
        char* out = end_;
        out = write(out, "sin(");
        out = fixed_format::format_fixed(out, i);
        out = write(out, ") = ");
        out = fixed_format::format_fixed(out, test);
        *out++ = '\n';
        end_ = out;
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
    static constexpr std::size_t max_line_length = 4 + fixed_format::max_length + 4 + fixed_format::max_length + 1;

    template <std::size_t N>
    static char* write(char* out, const char (&text)[N])
    {
        std::memcpy(out, text, N - 1);
        return out + (N - 1);
    }

    void flush()
    {
        const auto length = static_cast<std::size_t>(end_ - buffer_.data());
        if (length != 0 && std::fwrite(buffer_.data(), 1, length, stdout) != length) {
            fail_errno("write error");
        }
        end_ = buffer_.data();
    }

    std::array<char, std::size_t{256} * 1024> buffer_;
    char* end_ = buffer_.data();
};

void report_short_table(std::size_t entries)
{
    std::array<char, 128> reason{};
    (void)std::snprintf(reason.data(), reason.size(), "table too short: %zu whole entries, %zu needed", entries,
                        sweep_length);
    fail(table_name, reason.data());
}

} // namespace

int main()
{
    std::FILE* fo = std::fopen(table_name, "rb");
    if (fo == nullptr) {
        fail_errno(table_name);
    }
    Table table(fo);
    Output out;

    std::size_t lines = 0;
    float test = 0.0F;
    for (float i = 0.0F; i < limit && table.next(test); i = advance(i)) {
        out.line(i, test);
        ++lines;
    }

    // Closing a stream that was only read loses nothing.
    (void)std::fclose(fo);
    out.close();
    if (lines < sweep_length) {
        report_short_table(lines);
    }
    return EXIT_SUCCESS;
}
