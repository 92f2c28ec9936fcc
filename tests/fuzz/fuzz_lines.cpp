// Fuzzes the dump's line writers: the input's first 4 bytes choose the
// first angle, the rest are entries, as many as fit before the sweep's end.
// Every line writer that the CPU has writes their lines, which must be the
// scalar writer's byte for byte, and those must be what snprintf prints, so
// that a difference anywhere (an out-of-range entry in a batch, a batch
// boundary, a gap) is a crash. Vectorised writers that the CPU lacks are
// named once, on stderr, at the start.
#include "sine_table/sweep.hpp"
#include "sine_table_dump/lines.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void mismatch(const char* writer, std::size_t first, std::size_t count)
{
    (void)std::fprintf(stderr,
                       "fuzz_lines: the %s writer differs from the scalar one and snprintf, "
                       "for %zu entries from angle %zu\n",
                       writer, count, first);
    std::abort();
}

std::string written(const sine_table_dump::LineWriter& writer, std::size_t first, const std::vector<float>& entries)
{
    std::vector<char> out(entries.size() * sine_table_dump::max_line_length + sine_table_dump::slack);
    const char* end = writer.write(out.data(), first, entries.data(), entries.size());
    return {out.data(), static_cast<std::size_t>(end - out.data())};
}

std::string printed(std::size_t first, const std::vector<float>& entries)
{
    std::string text;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        char line[sine_table_dump::max_line_length + 1];
        const int length =
            std::snprintf(line, sizeof line, "sin(%f) = %f\n", static_cast<double>(sine_table::angle(first + k)),
                          static_cast<double>(entries[k]));
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    for (const sine_table_dump::LineWriter& writer : sine_table_dump::line_writers()) {
        if (!sine_table_dump::supported(writer)) {
            (void)std::fprintf(stderr, "fuzz_lines: the %.*s writer is not fuzzed: this CPU lacks what it needs\n",
                               static_cast<int>(writer.name.size()), writer.name.data());
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    std::uint32_t choice = 0;
    std::memcpy(&choice, data, sizeof choice);
    const std::size_t first = choice % sine_table::sweep_length;
    const std::size_t count = std::min((size - 4) / sizeof(float), sine_table::sweep_length - first);
    if (count == 0) {
        return 0;
    }
    std::vector<float> entries(count);
    std::memcpy(entries.data(), data + 4, count * sizeof(float));

    const std::span<const sine_table_dump::LineWriter> writers = sine_table_dump::line_writers();
    const std::string scalar = written(writers.back(), first, entries);
    if (scalar != printed(first, entries)) {
        mismatch("scalar", first, count);
    }
    for (const sine_table_dump::LineWriter& writer : writers.first(writers.size() - 1)) {
        if (sine_table_dump::supported(writer) && written(writer, first, entries) != scalar) {
            mismatch(std::string(writer.name).c_str(), first, count);
        }
    }
    return 0;
}
