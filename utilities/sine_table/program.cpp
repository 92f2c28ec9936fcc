/*
 * Turns failures into one line on stderr followed by an exit, and checks what is written to
 * stdout. The messages share one program name, and the fail functions meet in print_failure,
 * differing in where the reason comes from and how the process ends. Help and version text passes
 * through write_stdout, then close_stdout, and only then exits 0, so the status handed along that
 * path is used only on failure.
 */
#include "sine_table/program.hpp"

#include "sine_table/escape.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef SINE_TABLE_VERSION
#error "SINE_TABLE_VERSION must be defined"
#endif

namespace sine_table {

namespace {

const char* name_of_program = "sine_table";

} // namespace

void set_program_name(const char* name)
{
    // Only the pointer is kept, so the string must outlive every later message.
    name_of_program = name;
}

const char* program_name()
{
    return name_of_program;
}

namespace {

// What failed, often a file's name, is shown escaped, so that no name can
// play tricks on a terminal or split the line.
void print_failure(const char* what, const char* reason)
{
    (void)std::fprintf(stderr, "%s: ", name_of_program);
    write_escaped(stderr, what);
    if (reason != nullptr) {
        (void)std::fprintf(stderr, ": %s", reason);
    }
    (void)std::fputc('\n', stderr);
}

} // namespace

void fail(int status, const char* what, const char* reason)
{
    print_failure(what, reason);
    std::exit(status);
}

void fail_errno(int status, const char* what, int error)
{
    fail(status, what, std::strerror(error));
}

void fail_errno_from_any_thread(int status, const char* what, int error)
{
    print_failure(what, std::strerror(error));
    // Unlike std::exit, this runs no static destructors or atexit handlers, which could destroy
    // objects under threads still running.
    std::quick_exit(status);
}

void fail_short_table(int status, const char* table, std::size_t entries, std::size_t needed)
{
    // With two 20-digit counts the text takes 80 characters and its terminator, so 96 holds it.
    char reason[96];
    (void)std::snprintf(reason, sizeof reason, "table too short: %zu whole %s, %zu needed", entries,
                        entries == 1 ? "entry" : "entries", needed);
    fail(status, table, reason);
}

void write_stdout(const void* text, std::size_t length, int status)
{
    if (length != 0 && std::fwrite(text, 1, length, stdout) != length) {
        fail_errno(status, "write error", errno);
    }
}

void close_stdout(int status)
{
    // Read before fclose, after which the stream may no longer be used.
    const bool failed_before = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0) {
        fail_errno(status, "write error", errno);
    }
    // The close succeeded, so errno says nothing of the earlier write, and no reason is given.
    if (failed_before) {
        fail(status, "write error", nullptr);
    }
}

namespace {

[[noreturn]] void print_and_exit(const char* text, int status)
{
    write_stdout(text, std::strlen(text), status);
    close_stdout(status);
    std::exit(EXIT_SUCCESS);
}

} // namespace

void print_help_and_exit(const char* usage, const char* help, int status)
{
    write_stdout(usage, std::strlen(usage), status);
    print_and_exit(help, status);
}

void print_version_and_exit(int status)
{
    char text[512];
    (void)std::snprintf(text, sizeof text,
                        "%s (sine-table-dump) %s\n"
                        "Copyright (c) 2026 the sine_table_dump authors.\n"
                        "License MIT: <https://opensource.org/licenses/MIT>.\n"
                        "This is free software: you are free to change and redistribute it.\n",
                        name_of_program, SINE_TABLE_VERSION);
    print_and_exit(text, status);
}

void usage_error(const char* usage, int status, const char* format, ...)
{
    (void)std::fprintf(stderr, "%s: ", name_of_program);
    va_list arguments;
    va_start(arguments, format);
    (void)std::vfprintf(stderr, format, arguments);
    // Must come before the call below, which does not return.
    va_end(arguments);
    (void)std::fputc('\n', stderr);
    usage_error(usage, status);
}

void usage_error(const char* usage, int status)
{
    (void)std::fprintf(stderr, "%sTry '%s --help' for more information.\n", usage, name_of_program);
    std::exit(status);
}

} // namespace sine_table
