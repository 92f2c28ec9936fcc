// Fuzzes what sine_table_check does with a table, in memory: any bytes, any
// length, measured against either angle set at a tolerance of the input's
// choosing, then the slip search, the report or the list or the JSON
// object, and the plot. The input's first byte chooses the options, the
// next the length of the table's name, which follows; the rest is the
// table. What the check renders must be whole: a report that ends its last
// line, a JSON object, an SVG document. (Where each goes, stdout or stderr,
// is the tool's routing, which the check does not know.)
#include "sine_table_check/check_run.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/table_input.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::array<double, 8> tolerances = {0.5, 0, 1, 4, 0.25, 1024, 1e6, 1e300};
constexpr std::size_t most_name_bytes = 31;

void require(bool holds, const char* what)
{
    if (!holds) {
        (void)std::fprintf(stderr, "fuzz_check: %s\n", what);
        std::abort();
    }
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const unsigned choice = data[0];
    sine_table_check::Options options;
    options.layout.angles = (choice & 1U) != 0 ? sine_table::AngleSet::nominal : sine_table::AngleSet::sweep;
    options.list = (choice & 2U) != 0;
    options.json = (choice & 4U) != 0;
    const bool plotted = (choice & 8U) != 0;
    options.tolerance = tolerances[(choice >> 4U) & 7U];
    options.tolerance_text = sine_table_check::tolerance_text(options.tolerance);

    // A file's name has no NUL in it.
    const std::size_t name_bytes = std::min<std::size_t>({data[1] & most_name_bytes, size - 2});
    std::string name(reinterpret_cast<const char*>(data + 2), name_bytes);
    std::replace(name.begin(), name.end(), '\0', '0');
    if (name.empty()) {
        name = "sintab.bin";
    }
    std::vector<unsigned char> bytes(data + 2 + name_bytes, data + size);
    // fmemopen takes no empty buffer: an empty table is an empty file.
    std::FILE* file = bytes.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
    require(file != nullptr, "cannot open the table in memory");

    sine_table_check::Table table(name.c_str(), file);
    table.read_entries(options.layout);
    const sine_table_check::Checked checked = check_table(options, table, plotted);
    const sine_table_check::Documents& documents = checked.documents;

    require(checked.status == sine_table_check::status_within || checked.status == sine_table_check::status_beyond,
            "a status that is neither 0 nor 1");
    require(documents.main.empty() || ends_with(documents.main, "\n"), "the report or list does not end its last line");
    require(documents.notes.empty() || ends_with(documents.notes, "\n"), "the notes do not end their last line");
    if (options.json) {
        require(documents.main.front() == '{' && ends_with(documents.main, "}\n"), "the JSON is not one object");
        require(documents.main.find('\n') == documents.main.size() - 1, "the JSON is not one line");
    }
    if (plotted) {
        require(documents.svg.starts_with("<?xml") && ends_with(documents.svg, "</svg>\n"), "the plot is not whole");
    }
    return 0;
}
