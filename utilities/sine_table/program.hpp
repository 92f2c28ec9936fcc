// What every program here prints of itself: its diagnostics, in the manner of
// err(3), one line on stderr, "<program>: <what>: <reason>", and an exit with
// the program's status; the checked writing and closing of stdout, in the
// manner of GNU's close_stdout, so that no program exits 0 after its output
// was lost; and --help and --version. A reason is always that of the call
// that failed.
//
// The standard library alone: the dump links nothing else.
#ifndef SINE_TABLE_PROGRAM_HPP
#define SINE_TABLE_PROGRAM_HPP

#include <cstddef>

namespace sine_table {

// The name that every message starts with: set first thing in main.
void set_program_name(const char* name);
const char* program_name();

// Prints "<program>: <what>: <reason>", or "<program>: <what>" without a
// reason, and exits with status.
[[noreturn]] void fail(int status, const char* what, const char* reason);

// The same, with the reason for the system's error number error.
[[noreturn]] void fail_errno(int status, const char* what, int error);

// The same, for a failure that may come on any thread while others are at
// work: it ends the program with quick_exit, which leaves alone what they
// use.
[[noreturn]] void fail_errno_from_any_thread(int status, const char* what, int error);

// "<program>: <table>: table too short: <entries> whole entries, <needed>
// needed" ("1 whole entry"), and exits with status.
[[noreturn]] void fail_short_table(int status, const char* table, std::size_t entries, std::size_t needed);

// Writes length bytes to stdout, or fails with "write error: <reason>".
void write_stdout(const void* text, std::size_t length, int status);

// Closes stdout, or fails with "write error: <reason>": output is only known
// to have reached its file once the close has succeeded (a full disk, for
// one, may show up only here). Where an earlier write failed unseen and the
// close did not, the reason is not known, and the message is "write error".
void close_stdout(int status);

// For --help: prints the usage line and the rest of the help on stdout and
// exits 0, or fails with status as write_stdout and close_stdout do.
[[noreturn]] void print_help_and_exit(const char* usage, const char* help, int status);

// For --version: the same with the version and the licence.
[[noreturn]] void print_version_and_exit(int status);

// For a command line that is wrong: prints "<program>: <what is wrong>",
// printf-style, then the usage line and where to find help, on stderr, and
// exits with status. Without a format, only the usage lines, after what
// getopt has printed of the fault.
[[noreturn]] void usage_error(const char* usage, int status);
[[noreturn, gnu::format(printf, 3, 4)]] void usage_error(const char* usage, int status, const char* format, ...);

} // namespace sine_table

#endif
