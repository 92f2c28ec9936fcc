#include "sine_table_check/read/table_input.hpp"

#include "sine_table/file_replacement.hpp"
#include "sine_table/program.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/read/options.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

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
            const off_t position = std::max<off_t>(lseek(descriptor, 0, SEEK_CUR), 0);
            size_ = static_cast<std::uintmax_t>(std::max<off_t>(status.st_size - position, 0));
            position_ = static_cast<std::size_t>(position);
        }
    }
}

Table::~Table()
{
    if (mapping_ != nullptr) {
        (void)munmap(mapping_, mapping_length_);
    }
    if (underlying_ != nullptr) {
        (void)std::fclose(file_);
        file_ = underlying_;
    }
    if (file_ != stdin) {
        (void)std::fclose(file_);
    }
}

namespace {

// A stream that reads the bytes already read from a pipe, then the pipe.
struct Replay {
    const std::vector<unsigned char>* first;
    std::size_t at;
    std::FILE* rest;
};

extern "C" ssize_t replay_read(void* cookie, char* buffer, std::size_t size)
{
    auto* replay = static_cast<Replay*>(cookie);
    if (replay->at < replay->first->size()) {
        const std::size_t n = std::min(size, replay->first->size() - replay->at);
        std::memcpy(buffer, replay->first->data() + replay->at, n);
        replay->at += n;
        return static_cast<ssize_t>(n);
    }
    const std::size_t got = std::fread(buffer, 1, size, replay->rest);
    if (got == 0 && std::ferror(replay->rest) != 0) {
        return -1;
    }
    return static_cast<ssize_t>(got);
}

extern "C" int replay_close(void* cookie)
{
    delete static_cast<Replay*>(cookie);
    return 0;
}

} // namespace

std::span<const unsigned char> Table::first_bytes()
{
    if (first_read_) {
        return first_view_;
    }
    first_read_ = true;
    constexpr std::size_t looked_at = 1 << 16;
    // A regular file is looked at where it is mapped, as its entries are
    // read after.
    if (size_ && map_until(0) && mapping_ != nullptr) {
        const std::size_t first = std::min(mapping_length_, position_);
        const auto* mapped = static_cast<const unsigned char*>(mapping_) + first;
        bytes_ = {};
        at_end_ = false;
        first_view_ = {mapped, std::min(looked_at, mapping_length_ - first)};
        return first_view_;
    }
    first_.resize(looked_at);
    const std::size_t got = std::fread(first_.data(), 1, looked_at, file_);
    if (std::ferror(file_) != 0) {
        sine_table::fail_errno(status_trouble, name_, errno);
    }
    first_.resize(got);
    first_view_ = first_;
    if (size_ && fseeko(file_, static_cast<off_t>(position_), SEEK_SET) == 0) {
        return first_view_;
    }
    // From a pipe, the bytes read are read again first.
    cookie_io_functions_t functions{};
    functions.read = replay_read;
    functions.close = replay_close;
    auto* replay = new Replay{&first_, 0, file_};
    std::FILE* replayed = fopencookie(replay, "rb", functions);
    if (replayed == nullptr) {
        delete replay;
        sine_table::fail_errno(status_trouble, name_, errno);
    }
    underlying_ = file_;
    file_ = replayed;
    size_.reset();
    return first_view_;
}

void Table::hold_source(SourceTable source, std::vector<unsigned char> bytes)
{
    source_ = std::move(source);
    source_bytes_ = std::move(bytes);
    bytes_ = source_bytes_;
    at_end_ = true;
    size_ = source_bytes_.size();
}

bool Table::is_named_by(const char* path) const
{
    struct stat status {};
    return status_ && stat(path, &status) == 0 && status.st_dev == status_->st_dev && status.st_ino == status_->st_ino;
}

void Table::read_entries(const sine_table::Layout& layout)
{
    if (source_) {
        return;
    }
    header_ = layout.header;
    read_until(layout.entries() * layout.entry_bytes());
}

void Table::read_on(std::size_t total)
{
    if (source_) {
        return;
    }
    // A regular file says whether it holds more; a pipe is read to see.
    if (!size_ || *size_ > header_ + bytes_.size()) {
        read_until(total);
    }
}

// fread returns short only at the end of the file or on an error, which ends
// the check. The buffer grows a block at a time as bytes come, so that a
// short table costs only its own bytes.
void Table::read_until(std::size_t total)
{
    constexpr std::size_t block = 1 << 16;
    if (at_end_ || bytes_.size() >= total || map_until(total) || !skip_header()) {
        return;
    }
    // All at once where the file's size is known; as they come from a pipe.
    if (size_) {
        read_.reserve(static_cast<std::size_t>(
            std::min<std::uintmax_t>(total, *size_ - std::min<std::uintmax_t>(*size_, header_))));
    }
    while (read_.size() < total) {
        const std::size_t start = read_.size();
        // Blocks that grow with the bytes read, from a page on.
        constexpr std::size_t first_block = 4096;
        const std::size_t wanted = std::min({block, std::max(first_block, start), total - start});
        read_.resize(start + wanted);
        const std::size_t got = std::fread(read_.data() + start, 1, wanted, file_);
        read_.resize(start + got);
        bytes_ = read_;
        if (std::ferror(file_) != 0) {
            sine_table::fail_errno(status_trouble, name_, errno);
        }
        if (got < wanted) {
            at_end_ = true;
            return;
        }
    }
}

// The header, before the bytes are read: sought past in a file that can
// seek, else read a block at a time and let go. False where the file ends
// within it.
bool Table::skip_header()
{
    if (header_skipped_) {
        return !at_end_;
    }
    header_skipped_ = true;
    if (header_ == 0) {
        return true;
    }
    // (A device such as /dev/zero seeks, and reads on as it would have.)
    if (fseeko(file_, static_cast<off_t>(header_), SEEK_CUR) == 0) {
        return true;
    }
    std::array<unsigned char, 1 << 16> ignored;
    for (std::size_t left = header_; left > 0;) {
        const std::size_t wanted = std::min(left, ignored.size());
        const std::size_t got = std::fread(ignored.data(), 1, wanted, file_);
        if (std::ferror(file_) != 0) {
            sine_table::fail_errno(status_trouble, name_, errno);
        }
        if (got < wanted) {
            at_end_ = true;
            return false;
        }
        left -= got;
    }
    return true;
}

namespace {

// What the checker says, and the status it ends with, should a mapped file
// lose bytes that it was about to read.
char shrunk_message[512];
std::size_t shrunk_length = 0;

// Every thread that reads past the file's new end faults: the first says
// so and ends the run, after removing the plot's temporary file, and the
// others wait for it to.
std::atomic<bool> shrink_said{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

extern "C" void on_bus_error(int /*signal*/)
{
    if (shrink_said.exchange(true)) {
        for (;;) {
            (void)pause();
        }
    }
    sine_table::remove_pending_replacement();
    (void)!write(STDERR_FILENO, shrunk_message, shrunk_length);
    _exit(status_trouble);
}

} // namespace

// Maps the regular file whole, once, and takes the bytes until total from the
// mapping; false where it cannot, and the bytes are read instead.
bool Table::map_until(std::size_t total)
{
    if (mapping_ == nullptr) {
        if (!size_ || *size_ == 0 || !read_.empty() || fileno(file_) < 0 ||
            *size_ > std::numeric_limits<std::size_t>::max() - position_) {
            return false;
        }
        const std::size_t length = position_ + static_cast<std::size_t>(*size_);
        void* mapping = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fileno(file_), 0);
        if (mapping == MAP_FAILED) {
            return false;
        }
        mapping_ = mapping;
        mapping_length_ = length;
        const int written =
            std::snprintf(shrunk_message, sizeof shrunk_message, "%s: %s: the file shrank while it was read\n",
                          sine_table::program_name(), sine_table::escaped(name_).c_str());
        shrunk_length = std::min(sizeof shrunk_message - 1, static_cast<std::size_t>(std::max(written, 0)));
        struct sigaction action {};
        action.sa_handler = on_bus_error;
        (void)sigemptyset(&action.sa_mask);
        (void)sigaction(SIGBUS, &action, nullptr);
    }
    const std::size_t first = std::min(mapping_length_, position_ + header_);
    const std::size_t available = mapping_length_ - first;
    bytes_ = {static_cast<const unsigned char*>(mapping_) + first, std::min(total, available)};
    at_end_ = total >= available;
    return true;
}

} // namespace sine_table_check
