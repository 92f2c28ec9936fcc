// The table as the checker reads it: its file, opened once, and its bytes
// after the layout's header, read once into one buffer, or, from a regular
// file, mapped. The header is skipped, never kept: mapped past, or read and
// let go a block at a time from a pipe. The entries are read first, as many
// as the angles; the bytes after them only where a slip is looked for, and
// a slip may need them. What the bytes hold is for the layout's reader of
// entries to say (sine_table/entries.hpp).
//
// A regular file is mapped rather than read because reading means first
// touching a fresh buffer, whose pages the kernel must clear: 1.4 MB of them
// take longer than measuring every entry. Should the file shrink while it is
// mapped, the bytes past its new end are gone, and the checker says so and
// ends with status_trouble rather than check what is not there.
#ifndef SINE_TABLE_CHECK_READ_TABLE_INPUT_HPP
#define SINE_TABLE_CHECK_READ_TABLE_INPUT_HPP

#include "sine_table/layout.hpp"
#include "sine_table_check/read/huge_pages.hpp"
#include "sine_table_check/read/source_table.hpp"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sine_table_check {

class Table {
public:
    // Opens the table's file, "-" for stdin, or fails with status_trouble.
    explicit Table(const char* name);
    // Reads the table, named name, from a stream that it then closes: one
    // in memory, from fmemopen, say.
    Table(const char* name, std::FILE* file);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Skips the layout's header and reads its entries, as many as its
    // angles or as the file holds.
    void read_entries(const sine_table::Layout& layout);

    // The file's first bytes, up to a block of them, before anything else
    // is read: they tell a table kept as source from bare bytes. Reading
    // goes on from the file's start after.
    std::span<const unsigned char> first_bytes();

    // The file's text from where its stream reads on, where it is mapped.
    [[nodiscard]] std::string_view mapped_text() const
    {
        if (mapping_ == nullptr || position_ > mapping_length_) {
            return {};
        }
        return {static_cast<const char*>(mapping_) + position_, mapping_length_ - position_};
    }

    // The stream of the file, from its start: for a reader of source.
    [[nodiscard]] std::FILE* stream() const
    {
        return file_;
    }

    // Takes a table kept as source, and its entries as bytes of its format,
    // which are then the table's bytes, all of them.
    void hold_source(SourceTable source, std::vector<unsigned char> bytes);

    // The source, where the table is kept as source.
    [[nodiscard]] const SourceTable* source() const
    {
        return source_ ? &*source_ : nullptr;
    }

    // Reads on, where the file holds more after the entries, until the
    // bytes read after the header are total.
    void read_on(std::size_t total);

    [[nodiscard]] const char* name() const
    {
        return name_;
    }

    // Whether path names the table's file, by any name or link.
    [[nodiscard]] bool is_named_by(const char* path) const;

    // The bytes read after the header, as a view that stays valid while the
    // table does and no more is read.
    [[nodiscard]] std::span<const unsigned char> bytes() const
    {
        return bytes_;
    }

    // Whether the bytes read are all the file's.
    [[nodiscard]] bool read_whole() const
    {
        return at_end_ || (size_ && header_ + bytes_.size() >= *size_);
    }

    // The bytes there were to read, header and all, where that is known (a
    // regular file).
    [[nodiscard]] std::optional<std::uintmax_t> size() const
    {
        return size_;
    }

private:
    void look_at_the_file();
    void read_until(std::size_t total);
    bool map_until(std::size_t total);
    bool skip_header();

    const char* name_;
    std::FILE* file_;
    // Where the first bytes were read from a pipe, the stream they came
    // from, which file_ then reads on after them.
    std::FILE* underlying_ = nullptr;
    std::vector<unsigned char> first_;
    std::span<const unsigned char> first_view_;
    bool first_read_ = false;
    std::optional<SourceTable> source_;
    std::vector<unsigned char> source_bytes_;
    std::optional<struct stat> status_;
    std::optional<std::uintmax_t> size_;
    std::vector<unsigned char, HugePageAllocator<unsigned char>> read_;
    // The file mapped whole, where it is.
    void* mapping_ = nullptr;
    std::size_t mapping_length_ = 0;
    std::size_t position_ = 0;
    // The header's size, and whether it has been skipped where the bytes are
    // read.
    std::size_t header_ = 0;
    bool header_skipped_ = false;
    // The bytes read or mapped so far after it.
    std::span<const unsigned char> bytes_;
    bool at_end_ = false;
};

} // namespace sine_table_check

#endif
