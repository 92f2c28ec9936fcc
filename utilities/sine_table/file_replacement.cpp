#include "sine_table/file_replacement.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>
#include <vector>

namespace sine_table {

namespace {

// The signals that end a program by default, and that a program may catch.
constexpr std::array<int, 11> ending_signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                                SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

sigset_t ending_signal_set()
{
    sigset_t set;
    (void)sigemptyset(&set);
    for (const int signal_number : ending_signals) {
        (void)sigaddset(&set, signal_number);
    }
    return set;
}

// Holds off the ending signals for its scope, so that the temporary file is
// never both made and unknown to their handler, nor renamed and still
// pending.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        const sigset_t set = ending_signal_set();
        (void)pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~EndingSignalsHeld()
    {
        (void)pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_{};
};

// The temporary file to remove if the program ends before it is renamed,
// where a signal handler can read it. The name is whole before the flag says
// so: the fence keeps the compiler from setting the flag first.
std::array<char, 4096> pending{};
volatile std::sig_atomic_t is_pending = 0;

void mark_pending(const std::string& name)
{
    std::copy(name.begin(), name.end(), pending.begin());
    pending[name.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    is_pending = 1;
}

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

// At exit, at quick_exit and on the ending signals, from the first time a
// file is replaced. A signal that is ignored (as nohup ignores SIGHUP) stays
// ignored.
void remove_pending_at_the_end()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    (void)std::atexit(remove_pending);
    (void)std::at_quick_exit(remove_pending);
    for (const int signal_number : ending_signals) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
            action.sa_handler = remove_pending_and_die;
            action.sa_flags = 0;
            action.sa_mask = ending_signal_set();
            (void)sigaction(signal_number, &action, nullptr);
        }
    }
}

// SIGXFSZ, ignored while a file is written, and then as it was.
struct sigaction file_size_action_before {};
bool file_size_signal_ignored = false;

void ignore_file_size_signal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    (void)sigemptyset(&ignore.sa_mask);
    file_size_signal_ignored = sigaction(SIGXFSZ, &ignore, &file_size_action_before) == 0;
}

void restore_file_size_signal()
{
    if (file_size_signal_ignored) {
        (void)sigaction(SIGXFSZ, &file_size_action_before, nullptr);
        file_size_signal_ignored = false;
    }
}

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that path names once every symbolic link on it is followed, each
// link's target read from the link's own directory, as the kernel does: the
// file a dangling link names, too, which does not exist yet. false with
// errno set where a link cannot be read or the links loop. A path that
// cannot be looked at is left for the calls that use it to report.
bool follow_links(const char* path, std::string& target)
{
    // The kernel's own limit on the links of a path.
    constexpr int most_links = 40;
    target = path;
    std::vector<char> link(4096);
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        if (links == most_links) {
            errno = ELOOP;
            return false;
        }
        const ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) == link.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        // A relative link is read from the link's own directory.
        std::string next = link.front() == '/' ? std::string() : directory_of(target);
        next.append(link.data(), static_cast<std::size_t>(length));
        target = std::move(next);
    }
}

// A new file, ".<name>.<12 random hex digits>" beside target, made with
// mode 0666 as the umask and the directory's default ACL allow, as any new
// file, and marked pending; -1 with errno set if none can be made. A name
// too long for that (a shell's ">" makes names of up to 255 bytes) is cut
// to leave room for the 14 bytes it adds, at a character's start.
int create_temporary(const std::string& target, std::string& name)
{
    const std::string directory = directory_of(target);
    constexpr std::size_t most_name = 255;
    constexpr std::size_t added = 1 + 1 + 12;
    std::string base = target.substr(directory.size());
    if (base.size() + added > most_name) {
        std::size_t cut = most_name - added;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        base.resize(cut);
    }
    const std::string prefix = directory + "." + base + ".";
    if (prefix.size() + 12 >= pending.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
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
        const EndingSignalsHeld held;
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            mark_pending(name);
            return descriptor;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Gives the new file the replaced one's owner and group where the user may
// (root may give any; another user the group of any group of theirs), and
// its mode. The set-user-ID and set-group-ID bits are kept only with the
// owner and the group they were for.
bool keep_owner_and_mode(int descriptor, const struct stat& old)
{
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
        fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // The file stays the user's, in the user's group.
    }
    struct stat now {};
    if (fstat(descriptor, &now) != 0) {
        return false;
    }
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid) {
        mode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (now.st_gid != old.st_gid) {
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    return fchmod(descriptor, mode) == 0;
}

} // namespace

FileReplacement::~FileReplacement()
{
    abandon();
}

bool FileReplacement::open(const char* path)
{
    refused_ = path;
    struct stat status {};
    const bool exists = stat(path, &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // As ">" would: the effective user's right to write the file itself.
    if (exists && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
        return false;
    }
    // A device or a FIFO is opened through the path as given: the links of
    // /proc (/dev/stdout on a pipe, say) name no file that a path could.
    if (exists && !S_ISREG(status.st_mode)) {
        target_ = path;
        ignore_file_size_signal();
        stream_ = std::fopen(path, "w");
        if (stream_ == nullptr) {
            const int error = errno;
            restore_file_size_signal();
            errno = error;
        }
        return stream_ != nullptr;
    }
    if (!follow_links(path, target_)) {
        return false;
    }
    ignore_file_size_signal();
    remove_pending_at_the_end();
    const int descriptor = create_temporary(target_, temporary_);
    if (descriptor < 0) {
        const int error = errno;
        temporary_.clear();
        restore_file_size_signal();
        // A directory that may not be written is what refused, not the
        // file, which may be written.
        if (error == EACCES || error == EROFS) {
            const std::string directory = directory_of(target_);
            refused_ = directory.empty() ? "." : directory.substr(0, std::max<std::size_t>(1, directory.size() - 1));
        }
        errno = error;
        return false;
    }
    stream_ = exists && !keep_owner_and_mode(descriptor, status) ? nullptr : fdopen(descriptor, "w");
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
    // Nothing open (never opened, or committed already): fflush(nullptr)
    // would flush every stream, and ferror(nullptr) is undefined.
    if (stream_ == nullptr) {
        errno = EBADF;
        return false;
    }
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
        const EndingSignalsHeld held;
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
    restore_file_size_signal();
    return written;
}

void remove_pending_replacement()
{
    remove_pending();
}

void FileReplacement::abandon()
{
    if (stream_ != nullptr) {
        (void)std::fclose(stream_);
        stream_ = nullptr;
    }
    // Removed before it is no longer pending, so that a signal in between
    // cannot leave it.
    if (!temporary_.empty()) {
        (void)unlink(temporary_.c_str());
        is_pending = 0;
        temporary_.clear();
    }
    restore_file_size_signal();
}

} // namespace sine_table
