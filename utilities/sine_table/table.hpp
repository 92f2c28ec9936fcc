// The table file: a bare sequence of IEEE 754 binary32 entries, 4 bytes each,
// least significant byte first whatever the host's byte order, with no header
// or trailer. Entry k belongs to angle k of the sweep; bytes beyond the
// sweep's entries are never read.
#ifndef SINE_TABLE_TABLE_HPP
#define SINE_TABLE_TABLE_HPP

#include "sine_table/sweep.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

namespace sine_table {

inline constexpr std::size_t entry_size = 4;

namespace detail {

// The bits of a little-endian word, or of a native one, as the other.
constexpr std::uint32_t to_little_endian(std::uint32_t bits)
{
    if constexpr (std::endian::native == std::endian::big) {
        bits = (bits >> 24) | ((bits >> 8) & 0xFF00) | ((bits << 8) & 0xFF0000) | (bits << 24);
    }
    return bits;
}

} // namespace detail

// Inline: the checker decodes every entry in its hot loop.
inline float decode_entry(const unsigned char* bytes)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, bytes, entry_size);
    return std::bit_cast<float>(detail::to_little_endian(bits));
}

// Whether two entries have the same bits: unlike ==, false for -0 and +0,
// and true for a NaN and itself.
constexpr bool same_bits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Hands out the first entries of a table in file order, decoded, a large
// block at a time: as many as the sweep has, or another count. Never reads
// past them, so a longer file (even an endless one) costs no more than a
// table of exactly that size.
class TableReader {
public:
    static constexpr std::size_t block_entries = 16384;

    explicit TableReader(std::FILE* file, std::size_t entries = sweep_length)
        : file_(file), unread_(entries * entry_size)
    {}

    // The next block of whole entries, at most block_entries of them. Empty
    // once the entries asked for have been read, at the end of the file (a
    // partial last entry is dropped) and after a failed read. A read that
    // fails partway still hands out the whole entries it got.
    std::span<const float> next_block();

    // The errno of the read that failed, or 0.
    [[nodiscard]] int error() const
    {
        return error_;
    }

private:
    std::FILE* file_;
    std::array<float, block_entries> block_;
    std::size_t unread_;
    int error_ = 0;
};

} // namespace sine_table

#endif
