// The one reader of a table's entries: the values and bits of any run of
// them, for every layout, from the bytes after its header, as its format's
// codec reads them. The checker measures, diagnoses, lists and plots what
// it reads; the slip search reads the same bytes through other layouts, and
// every stride-th entry where the values are interleaved with others.
//
// It takes bytes, and hands out values: a table kept in another form (as
// text, say) is read once it is a run of bytes of some format.
#ifndef SINE_TABLE_ENTRIES_HPP
#define SINE_TABLE_ENTRIES_HPP

#include "sine_table/layout.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace sine_table {

using TableBytes = std::span<const unsigned char>;

// The bytes of a table after the layout's header, of its bytes from its
// first: none where it holds no more than the header.
TableBytes after_header(const Layout& layout, TableBytes bytes);

class Entries {
public:
    // The entries of the layout's format and byte order in bytes (from the
    // first entry), entry k at k * stride entries in: as many as they hold
    // whole strides of, up to the layout's count of angles.
    Entries(const Layout& layout, TableBytes bytes, std::size_t stride = 1);

    [[nodiscard]] std::size_t count() const
    {
        return count_;
    }

    // Entries first to first + n - 1, each below count(): their values and
    // their bits as the format stores them (none where bits is null).
    void read(std::size_t first, std::size_t n, double* values, std::uint64_t* bits) const;

    // Entries k[0] to k[n - 1].
    void read_at(const std::size_t* k, std::size_t n, double* values, std::uint64_t* bits) const;

    // Entry k's value, and its bits.
    [[nodiscard]] double value(std::size_t k) const;
    [[nodiscard]] std::uint64_t bits(std::size_t k) const;

private:
    const Format* format_;
    bool big_endian_;
    const unsigned char* first_;
    std::size_t pitch_;
    std::size_t count_;
};

} // namespace sine_table

#endif
