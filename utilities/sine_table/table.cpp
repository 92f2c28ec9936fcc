#include "sine_table/table.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sine_table {

// fread returns short only at the end of the file or on an error, so a
// partial entry can only be the table's last bytes. The entries are read into
// place and decoded there, which on a little-endian host leaves them as read.
std::span<const float> TableReader::next_block()
{
    if (unread_ == 0) {
        return {};
    }
    const std::size_t wanted = std::min(sizeof block_, unread_);
    auto* bytes = reinterpret_cast<unsigned char*>(block_.data());
    const std::size_t got = std::fread(bytes, 1, wanted, file_);
    if (std::ferror(file_) != 0) {
        error_ = errno;
    }
    unread_ = got == wanted ? unread_ - got : 0;
    const std::size_t entries = got / entry_size;
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t k = 0; k < entries; ++k) {
            block_[k] = decode_entry(bytes + k * entry_size);
        }
    }
    return {block_.data(), entries};
}

} // namespace sine_table
