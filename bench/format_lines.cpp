// The line writers alone, kept for the benchmark: formats the lines of the
// table "sintab.bin" in the current directory as the dump makes them, with
// the dump's Output, whose pieces of write_size bytes are dropped rather than
// written, warm, PASSES times (300 unless given)
// with each line writer this CPU supports, and prints for each its name and
// the fastest and the median pass in milliseconds. Usage: format_lines
// [PASSES]. Not installed, not tested.

#include "sine_table/sweep.hpp"
#include "sine_table/table.hpp"
#include "sine_table_dump/lines.hpp"
#include "sine_table_dump/output.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::vector<float> read_table()
{
    std::FILE* file = std::fopen("sintab.bin", "rb");
    if (file == nullptr) {
        std::perror("format_lines: sintab.bin");
        std::exit(EXIT_FAILURE);
    }
    sine_table::TableReader table(file);
    std::vector<float> entries;
    for (std::span<const float> block = table.next_block(); !block.empty(); block = table.next_block()) {
        entries.insert(entries.end(), block.begin(), block.end());
    }
    (void)std::fclose(file);
    if (entries.size() != sine_table::sweep_length) {
        (void)std::fprintf(stderr, "format_lines: sintab.bin: %zu entries, %zu needed\n", entries.size(),
                           sine_table::sweep_length);
        std::exit(EXIT_FAILURE);
    }
    return entries;
}

// The bytes that the dump would write: dropped.
void drop(const char* /*bytes*/, std::size_t /*size*/) {}

// One pass over the whole sweep, through the dump's own Output, in
// milliseconds.
double pass(const sine_table_dump::LineWriter& writer, const std::vector<float>& entries)
{
    const auto start = std::chrono::steady_clock::now();
    sine_table_dump::Output out(writer.write, drop);
    out.lines(0, entries);
    out.flush();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const long passes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300;
    if (argc > 2 || passes < 1) {
        (void)std::fprintf(stderr, "usage: format_lines [PASSES]\n");
        return EXIT_FAILURE;
    }
    const std::vector<float> entries = read_table();
    for (const sine_table_dump::LineWriter& writer : sine_table_dump::line_writers()) {
        if (!sine_table_dump::supported(writer)) {
            continue;
        }
        std::vector<double> times;
        for (long k = 0; k < passes; ++k) {
            times.push_back(pass(writer, entries));
        }
        std::sort(times.begin(), times.end());
        (void)std::printf("%.*s %.3f %.3f\n", static_cast<int>(writer.name.size()), writer.name.data(), times.front(),
                          times[times.size() / 2]);
    }
    return std::fclose(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
