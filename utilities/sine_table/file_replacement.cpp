#include "sine_table/file_replacement.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace sine_table {

namespace {

// The temporary file to remove if the program ends before it is renamed,
// where a signal handler can read it.
std::array<char, 4096> pending{};
volatile std::sig_atomic_t is_pending = 0;

void remove_pending()
{
    if (is_pending != 0) {
        (void)unlink(pending.data());
        is_pending = 0;
    }
}

extern "C" void remove_pending_and_die(int signal_number)
{
    remove_pending();
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}

// At exit, at quick_exit and on the signals that end a program, from the
// first time a file is replaced. A signal that is ignored (as nohup ignores
// SIGHUP) stays ignored.
void remove_pending_at_the_end()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    (void)std::atexit(remove_pending);
    (void)std::at_quick_exit(remove_pending);
    for (const int signal_number : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
            action.sa_handler = remove_pending_and_die;
            (void)sigaction(signal_number, &action, nullptr);
        }
    }
}

// The file that path names, through any symbolic links, where it exists.
std::string resolved(const char* path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path, nullptr), &std::free);
    return real ? std::string(real.get()) : std::string(path);
}

// A new file, ".<name>.<12 random hex digits>" beside target, made with
// mode 0666 as the umask and the directory's default ACL allow, as any new
// file; -1 with errno set if none can be made.
int create_temporary(const std::string& target, std::string& name)
{
    const std::size_t slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                               target.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    constexpr int attempts = 16;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::array<unsigned char, 6> random{};
        if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
            return -1;
        }
        name = prefix;
        for (const unsigned char byte : random) {
            name += "0123456789abcdef"[byte >> 4];
            name += "0123456789abcdef"[byte & 0xF];
        }
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

} // namespace

FileReplacement::~FileReplacement()
{
    abandon();
}

bool FileReplacement::open(const char* path)
{
    target_ = resolved(path);
    struct stat status {};
    const bool exists = stat(target_.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        stream_ = std::fopen(target_.c_str(), "w");
        return stream_ != nullptr;
    }
    remove_pending_at_the_end();
    const int descriptor = create_temporary(target_, temporary_);
    if (descriptor < 0) {
        temporary_.clear();
        return false;
    }
    if (temporary_.size() >= pending.size()) {
        (void)close(descriptor);
        (void)unlink(temporary_.c_str());
        temporary_.clear();
        errno = ENAMETOOLONG;
        return false;
    }
    std::copy(temporary_.begin(), temporary_.end(), pending.begin());
    pending[temporary_.size()] = '\0';
    is_pending = 1;
    stream_ = fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        const int error = errno;
        (void)close(descriptor);
        abandon();
        errno = error;
        return false;
    }
    return true;
}

bool FileReplacement::commit()
{
    std::FILE* stream = stream_;
    stream_ = nullptr;
    // The writers check their writes; an error flag that the flush does not
    // explain has no reason of its own.
    bool written = std::fflush(stream) == 0;
    int error = errno;
    if (written && std::ferror(stream) != 0) {
        written = false;
        error = EIO;
    }
    if (written && !temporary_.empty() && fsync(fileno(stream)) != 0) {
        written = false;
        error = errno;
    }
    if (std::fclose(stream) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && !temporary_.empty()) {
        if (std::rename(temporary_.c_str(), target_.c_str()) == 0) {
            is_pending = 0;
            temporary_.clear();
        } else {
            written = false;
            error = errno;
        }
    }
    if (!written) {
        abandon();
        errno = error;
    }
    return written;
}

void FileReplacement::abandon()
{
    if (stream_ != nullptr) {
        (void)std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        is_pending = 0;
        (void)unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace sine_table
