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
    struct stat status {};
    if (fstat(fileno(file_), &status) == 0) {
        status_ = status;
        // Standard input may be a file read from partway.
        if (S_ISREG(status.st_mode)) {
            const off_t position = lseek(fileno(file_), 0, SEEK_CUR);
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
// the check.
void Table::read_until(std::size_t total)
{
    if (at_end_ || bytes_.size() >= total) {
        return;
    }
    bytes_.reserve(total);
    const std::size_t start = bytes_.size();
    bytes_.resize(total);
    const std::size_t got = std::fread(bytes_.data() + start, 1, total - start, file_);
    bytes_.resize(start + got);
    if (std::ferror(file_) != 0) {
        sine_table::fail_errno(status_trouble, name_, errno);
    }
    at_end_ = start + got < total;
}

} // namespace sine_table_check
