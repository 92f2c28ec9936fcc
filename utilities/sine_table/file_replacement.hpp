// Writing a file so that it replaces what its path held whole or not at all:
// into a new temporary file in the same directory, renamed over the path
// only once it is whole, synced and closed. Until then the path keeps what it
// held, or stays absent; if anything fails, or the program exits or is ended
// by a signal first, the temporary file is removed.
//
// It refuses what a shell's ">" would refuse the same user: a file that the
// user may not write, with EACCES, and a directory, with EISDIR. Root writes
// as root does. A replaced file keeps its mode, and its owner and group where
// the user may set them; a new file gets 0666 less the umask, as ">" gives.
//
// A symbolic link is followed, dangling or not, as ">" follows it: the file
// it names is written, or made, and the link stays. A path that names
// something other than a regular file, such as /dev/null or a FIFO, is
// written in place: it holds nothing to keep, and a rename would put a
// regular file where the device was.
#ifndef SINE_TABLE_FILE_REPLACEMENT_HPP
#define SINE_TABLE_FILE_REPLACEMENT_HPP

#include <cstdio>
#include <string>

namespace sine_table {

// One at a time in a process: what it must remove at exit or on a signal is
// kept in one place. From the first open on, the signals that end a program
// by default and can be caught (HUP, INT, QUIT, TERM, PIPE, ALRM, USR1, USR2,
// VTALRM, PROF, XCPU) remove the temporary file before they end it, with the
// status they give; those that are ignored stay ignored. SIGXFSZ is ignored
// from open to commit, so that a file larger than "ulimit -f" allows fails
// to be written, with EFBIG, rather than ending the program.
// Removes the temporary file of a replacement not yet committed, if there
// is one: async-signal-safe, for a handler that ends the program with
// _exit, which skips the destructors and atexit.
void remove_pending_replacement();

class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Removes the temporary file if it was not committed.
    ~FileReplacement();

    // Starts the replacement of path: false, with errno set, if it may not
    // be written or its new file cannot be made (a missing directory, one
    // that cannot be written, a path that is a directory, links that loop).
    bool open(const char* path);

    // What refused, where open failed: the path, or the directory that no
    // new file could be made in.
    [[nodiscard]] const std::string& refused() const
    {
        return refused_;
    }

    // Where to write the new contents.
    [[nodiscard]] std::FILE* stream() const
    {
        return stream_;
    }

    // Puts the new file in place: false, with errno set, if a write, the
    // sync, the close or the rename failed, and then the path is as it was;
    // false with EBADF where nothing is open.
    bool commit();

private:
    void abandon();

    std::FILE* stream_ = nullptr;
    // Empty when the path is written in place.
    std::string temporary_;
    std::string target_;
    std::string refused_;
};

} // namespace sine_table

#endif
