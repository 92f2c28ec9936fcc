// Test builds only: the line writer named by the one argument, which this CPU
// must support; --list prints the names of those it does, fastest first.

#include "sine_table_dump/line_writer_choice.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

[[noreturn]] void list_supported_line_writers()
{
    for (const sine_table_dump::LineWriter& writer : sine_table_dump::line_writers()) {
        if (sine_table_dump::supported(writer)) {
            (void)std::printf("%.*s\n", static_cast<int>(writer.name.size()), writer.name.data());
        }
    }
    std::exit(std::fclose(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
}

} // namespace

const sine_table_dump::LineWriter& sine_table_dump::chosen_line_writer(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        list_supported_line_writers();
    }
    const LineWriter* writer = argc == 2 ? line_writer_named(argv[1]) : nullptr;
    if (writer == nullptr || !supported(*writer)) {
        (void)std::fprintf(stderr, "usage: %s LINE_WRITER (one this CPU supports: see --list)\n", argv[0]);
        std::exit(2);
    }
    return *writer;
}
