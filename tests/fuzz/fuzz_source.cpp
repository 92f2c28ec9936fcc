// Fuzzes the readers of tables kept as source: any text read as each kind
// (the input's first byte picks it, and whether --array and --column pick
// an array and a column), then the layout and bytes the check reads them
// as. What is refused must be said on one line, with a line and column
// where it names them; what is read must have a line for each entry, none
// before the one before it, and as many entries as the bytes hold.
#include "sine_table/source_kinds.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/table_input.hpp"
#include "sine_table_check/read/table_source.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        (void)std::fprintf(stderr, "fuzz_source: %s\n", what);
        std::abort();
    }
}

void refused(const std::string& message)
{
    require(!message.empty() && message.find('\n') == std::string::npos, "a refusal on one line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    constexpr sine_table::SourceKind kinds[] = {sine_table::SourceKind::c,    sine_table::SourceKind::python,
                                                sine_table::SourceKind::json, sine_table::SourceKind::csv,
                                                sine_table::SourceKind::text, sine_table::SourceKind::npy};
    const std::uint8_t pick = data[0];
    sine_table_check::Options options;
    options.table = "fuzzed";
    options.layout.angles = sine_table::AngleSet::turn_of(64);
    if ((pick & 7) < 6) {
        options.kind = kinds[pick & 7];
    }
    if ((pick & 8) != 0) {
        options.array = "t";
    }
    if ((pick & 16) != 0) {
        options.column = (pick & 32) != 0 ? "value" : "2";
    }
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
    if (file == nullptr) {
        return 0;
    }
    sine_table_check::Table table("fuzzed", file);
    bool failed = false;
    static bool* failing = nullptr;
    failing = &failed;
    const sine_table_check::Options read =
        sine_table_check::read_table_kind(options, table, [](const std::string& message) {
            refused(message);
            *failing = true;
        });
    if (failed || read.source == nullptr) {
        return 0;
    }
    const sine_table_check::SourceTable& source = *read.source;
    require(source.lines.size() == source.values.size(), "a line for each entry");
    for (std::size_t k = 1; k < source.lines.size(); ++k) {
        require(source.lines[k] >= source.lines[k - 1] || source.lines[k] == 0, "lines in order");
    }
    require(table.bytes().size() == source.count() * read.layout.entry_bytes(), "the bytes of every entry");
    return 0;
}
