// A table of a layout as make_sintab writes it: each entry the correctly
// rounded value of its sine, from the double sine where that decides it
// and from MPFR where it does not, then the header of zeros and the
// entries, handed out a block at a time, so that a header of any size
// takes no memory. The fuzz target makes tables through it too.
#ifndef MAKE_SINTAB_TABLE_MAKING_HPP
#define MAKE_SINTAB_TABLE_MAKING_HPP

#include "sine_table/layout.hpp"
#include "sine_table/table_use.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace make_sintab {

// Whether entries are decided exactly where the double sine cannot: false
// in a build without MPFR, which takes that sine's nearest value (or the
// double-double sine's, for binary64) and may be an ulp off.
extern const bool exact;

// The layout's entries in its format and byte order, no header: the
// correctly rounded sines, or with a use the values best for it, rounded.
std::vector<unsigned char> entry_bytes(const sine_table::Layout& layout,
                                       std::optional<sine_table::Use> use = std::nullopt);

// Calls put(bytes, size) for each block of the whole table, in order: the
// header's zeros, then the entries; stops where put returns false, and
// returns whether every block was put.
template <typename Put>
bool for_each_block(const sine_table::Layout& layout, const std::vector<unsigned char>& entries, Put put)
{
    static constexpr std::array<unsigned char, 1 << 16> zeros{};
    for (std::size_t left = layout.header; left > 0;) {
        const std::size_t size = std::min(left, zeros.size());
        if (!put(zeros.data(), size)) {
            return false;
        }
        left -= size;
    }
    return entries.empty() || put(entries.data(), entries.size());
}

} // namespace make_sintab

#endif
