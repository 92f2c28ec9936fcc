#include "sine_table_check/table_input.hpp"

#include "sine_table/program.hpp"
#include "sine_table_check/options.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sine_table_check {

Table::Table(const char* name) : name_(name)
{
    const bool standard_input = std::strcmp(name, "-") == 0;
    file_ = standard_input ? stdin : std::fopen(name, "rb");
    if (file_ == nullptr) {
        sine_table::fail_errno(status_trouble, name, errno);
    }
    look_at_the_file();
}

Table::Table(const char* name, std::FILE* file) : name_(name), file_(file)
{
    look_at_the_file();
}

// Its identity, and the bytes it holds from here on, where it is a regular
// file.
void Table::look_at_the_file()
{
    const int descriptor = fileno(file_);
    struct stat status {};
    if (descriptor >= 0 && fstat(descriptor, &status) == 0) {
        status_ = status;
        // Standard input may be a file read from partway.
        if (S_ISREG(status.st_mode)) {
            const off_t position = lseek(descriptor, 0, SEEK_CUR);
            size_ = static_cast<std::uintmax_t>(status.st_size - std::max<off_t>(position, 0));
        }
    }
}

Table::~Table()
{
    if (file_ != stdin) {
        (void)std::fclose(file_);
    }
}

bool Table::is_named_by(const char* path) const
{
    struct stat status {};
    return status_ && stat(path, &status) == 0 && status.st_dev == status_->st_dev && status.st_ino == status_->st_ino;
}

void Table::read_entries(std::size_t count)
{
    read_until(count * sine_table::entry_size);
    entries_ = std::min(count, bytes_.size() / sine_table::entry_size);
}

void Table::read_on(std::size_t total)
{
    // A regular file says whether it holds more; a pipe is read to see.
    if (!size_ || *size_ > bytes_.size()) {
        read_until(total);
    }
}

// fread returns short only at the end of the file or on an error, which ends
// the check. The buffer grows a block at a time as bytes come, so that a
// short table costs only its own bytes.
void Table::read_until(std::size_t total)
{
    constexpr std::size_t block = 1 << 16;
    if (at_end_ || bytes_.size() >= total) {
        return;
    }
    // All at once where the file's size is known; as they come from a pipe.
    if (size_) {
        bytes_.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(total, *size_)));
    }
    while (bytes_.size() < total) {
        const std::size_t start = bytes_.size();
        // Blocks that grow with the bytes read, from a page on.
        constexpr std::size_t first_block = 4096;
        const std::size_t wanted = std::min({block, std::max(first_block, start), total - start});
        bytes_.resize(start + wanted);
        const std::size_t got = std::fread(bytes_.data() + start, 1, wanted, file_);
        bytes_.resize(start + got);
        if (std::ferror(file_) != 0) {
            sine_table::fail_errno(status_trouble, name_, errno);
        }
        if (got < wanted) {
            at_end_ = true;
            return;
        }
    }
}

} // namespace sine_table_check
