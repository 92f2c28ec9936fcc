// How the dump hands its lines on: made in a buffer by the line writer,
// lines_per_call at a time, and handed to a sink in pieces of exactly
// write_size bytes, so that each starts at an offset of the output that is a
// multiple of write_size, whatever the lines' lengths: the page cache takes
// whole, aligned pieces fastest. A line may be split between two pieces, as
// a full disk splits one anyway. The last piece is what is left. The buffer
// has room for lines_per_call of the longest lines beyond write_size, though
// lines are mostly a quarter of that long; what the last call made beyond
// write_size is moved to its start after each piece. The buffer is static,
// so only the pages that the lines reach are ever mapped, and small, since
// mapping a page can cost as much as formatting a few thousand lines.
//
// The dump's sink writes to stdout; the benchmark's drops the bytes, so that
// it times this very code without the kernel's.
#ifndef SINE_TABLE_DUMP_OUTPUT_HPP
#define SINE_TABLE_DUMP_OUTPUT_HPP

#include "sine_table_dump/lines.hpp"
#include "sine_table_dump/writes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

namespace sine_table_dump {

class Output {
public:
    // Takes bytes[0] to bytes[size - 1]; ends the run if it cannot.
    using Sink = void (*)(const char* bytes, std::size_t size);

    Output(WriteLines write_lines, Sink sink) : write_lines_(write_lines), sink_(sink) {}

    // The lines of the entries of angles first, first + 1, ...
    void lines(std::size_t first, std::span<const float> entries)
    {
        while (!entries.empty()) {
            const std::size_t count = std::min(entries.size(), lines_per_call);
            end_ = write_lines_(end_, first, entries.data(), count);
            if (buffered() >= write_size) {
                hand_on_one();
            }
            first += count;
            entries = entries.subspan(count);
        }
    }

    // Hands on every line made.
    void flush()
    {
        sink_(buffer_.data(), buffered());
        end_ = buffer_.data();
    }

private:
    [[nodiscard]] std::size_t buffered() const
    {
        return static_cast<std::size_t>(end_ - buffer_.data());
    }

    // Hands on the first write_size bytes and keeps the rest, less than a
    // call's lines and so shorter than those bytes, at the start.
    void hand_on_one()
    {
        sink_(buffer_.data(), write_size);
        const std::size_t rest = buffered() - write_size;
        std::memcpy(buffer_.data(), buffer_.data() + write_size, rest);
        end_ = buffer_.data() + rest;
    }

    WriteLines write_lines_;
    Sink sink_;
    static inline std::array<char, buffer_size> buffer_;
    char* end_ = buffer_.data();
};

} // namespace sine_table_dump

#endif
