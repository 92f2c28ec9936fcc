// Fuzzes what sine_table_check does with a table, in memory: any bytes, any
// length, measured against either angle set of sintab.bin or another layout
// at a tolerance of the input's choosing, then the slip search and the
// recognition of layouts, the report or the list or the JSON object, and
// the plot. The input's first byte chooses the options, the next the
// length of the table's name (its low 5 bits) and the other layout (its top
// 3), and the name follows; the rest is the table. What the check renders must be whole: a report that ends its last
// line, a JSON object, an SVG document. (Where each goes, stdout or stderr,
// is the tool's routing, which the check does not know.)
#include "sine_table/layout_options.hpp"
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
#include <string_view>
#include <vector>

namespace {

constexpr std::array<double, 8> tolerances = {0.5, 0, 1, 4, 0.25, 1024, 1e6, 1e300};

constexpr std::size_t most_name_bytes = 31;

// Past this, a table is a whole one, of the seeds made from full-size tables.
constexpr std::size_t small_table_bytes = 65536;
constexpr std::size_t most_pieces_of_a_whole_listing = 2;

void require(bool holds, const char* what)
{
    if (!holds) {
        (void)std::fprintf(stderr, "fuzz_check: %s\n", what);
        std::abort();
    }
}

// Other layouts, as their options give them: one of each family.
constexpr std::array<std::array<const char*, 4>, 8> other_layouts = {{
    {"angles=turn=1024", "format=int16", nullptr, nullptr},
    {"angles=turn=256", "format=uint8", nullptr, nullptr},
    {"angles=step=1", "format=binary16", "big-endian", nullptr},
    {"angles=turn=64", "format=bfloat16", "header=3", nullptr},
    {"angles=turn=512", "closed", nullptr, nullptr},
    {"angles=turn=1024", "format=int32", "wave=quarter", "scale=16777215"},
    {"angles=step=0.25", "format=binary64", "wave=half", nullptr},
    {"angles=turn=4096", "format=uint16", "scale=2047", "offset=2048"},
}};

// The layout of other_layouts[which], from its options as the tools take
// them.
sine_table::Layout other_layout(std::size_t which)
{
    sine_table::LayoutChoice choice;
    for (const char* word : other_layouts[which]) {
        if (word == nullptr) {
            continue;
        }
        const std::string_view option(word);
        const std::size_t equals = option.find('=');
        const std::string name(option.substr(0, equals));
        const std::string value = equals == std::string_view::npos ? "" : std::string(option.substr(equals + 1));
        const sine_table::OptionRow* row = sine_table::layout_option_named(name);
        require(row != nullptr && choice.take(*row, equals == std::string_view::npos ? nullptr : value.c_str()).empty(),
                "an option of a layout is wrong");
    }
    sine_table::Layout layout;
    require(choice.make(layout).empty(), "a layout is wrong");
    return layout;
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
    // Bit 7: another layout, chosen by the name's length byte's top bits.
    if ((choice & 128U) != 0) {
        options.layout = other_layout(data[1] >> 5U);
    }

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
    // What stdout would hold: with --list, the listing between the main
    // document's two parts.
    std::string main = documents.main;
    // A whole table's listing is the small tables' work per entry, many
    // times over: some 20 s of it under the sanitizers, past the timeout.
    // Its first pieces are rendered, from the entries in full-size tables.
    if (options.list) {
        sine_table_check::TableListing listing(options, table);
        std::size_t pieces = 0;
        for (std::string text;
             (bytes.size() <= small_table_bytes || pieces < most_pieces_of_a_whole_listing) && listing.next(text);
             ++pieces) {
            main += text;
        }
    }
    main += documents.main_end;

    require(checked.status == sine_table_check::status_within || checked.status == sine_table_check::status_beyond,
            "a status that is neither 0 nor 1");
    require(main.empty() || ends_with(main, "\n"), "the report or list does not end its last line");
    require(documents.notes.empty() || ends_with(documents.notes, "\n"), "the notes do not end their last line");
    if (options.json) {
        require(main.front() == '{' && ends_with(main, "}\n"), "the JSON is not one object");
        require(main.find('\n') == main.size() - 1, "the JSON is not one line");
    }
    if (plotted) {
        require(documents.svg.starts_with("<?xml") && ends_with(documents.svg, "</svg>\n"), "the plot is not whole");
    }
    return 0;
}
