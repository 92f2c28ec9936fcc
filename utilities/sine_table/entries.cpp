/*
 * Finds where a table's entries lie and how many are whole, then passes each read, single entries
 * included, to the format's decode as one run.
 */
#include "sine_table/entries.hpp"

#include <algorithm>

namespace sine_table {

TableBytes after_header(const Layout& layout, TableBytes bytes)
{
    // A subspan offset past the end is undefined, hence the min.
    return bytes.subspan(std::min(layout.header, bytes.size()));
}

// Two-byte entries at stride 3 give a pitch of 6, so 20 bytes count 3 entries.
Entries::Entries(const Layout& layout, TableBytes bytes, std::size_t stride)
    : format_(layout.format), big_endian_(layout.big_endian), first_(bytes.data()),
      pitch_(layout.format->bytes * stride), count_(std::min(layout.entries(), bytes.size() / pitch_))
{}

void Entries::read(std::size_t first, std::size_t n, double* values, std::uint64_t* bits) const
{
    format_->decode({first_, pitch_, nullptr, first, n, big_endian_}, values, bits);
}

void Entries::read_at(const std::size_t* k, std::size_t n, double* values, std::uint64_t* bits) const
{
    format_->decode({first_, pitch_, k, 0, n, big_endian_}, values, bits);
}

double Entries::value(std::size_t k) const
{
    double value = 0;
    read(k, 1, &value, nullptr);
    return value;
}

std::uint64_t Entries::bits(std::size_t k) const
{
    // Decoding always stores a value, so it needs somewhere to go.
    double value = 0;
    std::uint64_t bits = 0;
    read(k, 1, &value, &bits);
    return bits;
}

} // namespace sine_table
