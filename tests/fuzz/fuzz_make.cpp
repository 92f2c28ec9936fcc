// Fuzzes make_sintab's making of a table, in memory: options drawn from the
// input through make_sintab's own table of them, then the table of the
// layout they choose, its header and entries handed out a block at a time
// into memory. What is refused must be said on one line; a table must be
// as long as its layout says, its header zeros, and each entry read back
// the value that the double sine decides where it decides one, and else
// within an ulp (or 1, for an integer) of the sine (binary64's, of the
// double-double sine).
//
// The input: a byte whose low 3 bits are the number of options; each option
// as a byte that picks its row (but --help and --version) and, for one that
// takes a value, a byte of its length (its low 5 bits) and the value.
#include "make_sintab/options.hpp"
#include "make_sintab/table_making.hpp"
#include "sine_table/entries.hpp"
#include "sine_table/precise_sine.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// A table of more entries costs more than a fuzzer's input should; a
// header of more bytes too, in blocks of zeros.
constexpr std::size_t most_entries = 4096;
constexpr std::size_t most_header = 1 << 20;

void require(bool holds, const char* what)
{
    if (!holds) {
        (void)std::fprintf(stderr, "fuzz_make: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    auto byte = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    std::vector<const sine_table::OptionRow*> rows;
    for (const sine_table::OptionRow& row : make_sintab::option_rows()) {
        if (row.name != "help" && row.name != "version") {
            rows.push_back(&row);
        }
    }
    std::vector<std::string> words = {"make_sintab"};
    for (unsigned count = byte() & 7U; count > 0; --count) {
        const sine_table::OptionRow& row = *rows[byte() % rows.size()];
        std::string word = "--" + std::string(row.name);
        if (row.value != sine_table::OptionValue::none) {
            const std::size_t length = std::min<std::size_t>(byte() & 31U, size - at);
            std::string value(reinterpret_cast<const char*>(data + at), length);
            at += length;
            std::replace(value.begin(), value.end(), '\0', '0');
            word += "=" + value;
        }
        words.push_back(word);
    }
    words.emplace_back("-");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::string refusal;
    const std::optional<make_sintab::Options> options =
        make_sintab::read_options(static_cast<int>(words.size()), argv.data(), refusal);
    if (!options) {
        require(!refusal.empty() && refusal.find('\n') == std::string::npos, "a refusal that is not one line");
        return 0;
    }
    const sine_table::Layout& layout = options->layout;
    if (layout.entries() > most_entries || layout.header > most_header) {
        return 0;
    }

    std::vector<unsigned char> table;
    const std::vector<unsigned char> entries = make_sintab::entry_bytes(layout);
    require(make_sintab::for_each_block(layout, entries,
                                        [&](const unsigned char* bytes, std::size_t count) {
                                            table.insert(table.end(), bytes, bytes + count);
                                            return true;
                                        }),
            "a block was not put");
    require(table.size() == layout.table_bytes(), "the table is not as long as its layout");
    require(std::all_of(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(layout.header),
                        [](unsigned char b) { return b == 0; }),
            "the header is not zeros");

    const sine_table::Entries read(layout, sine_table::after_header(layout, table));
    require(read.count() == layout.entries(), "the entries read back are not the layout's");
    sine_table::AnglesInOrder angles(layout.angles);
    const sine_table::Format& format = *layout.format;
    for (std::size_t k = 0; k < read.count(); ++k) {
        const sine_table::Angle angle = angles(k);
        // The double sine, within 2^-48 of the exact one, or where that
        // holds too few bits for the format, the double-double sine's.
        const double sine =
            sine_table::double_sine_decides(format) ? sine_table::sine(angle) : sine_table::precise_sine(angle).hi;
        const double value = read.value(k);
        require(std::isfinite(value), "an entry is not finite");
        if (const auto decided = sine_table::certainly_rounded(layout, sine)) {
            require(value == *decided, "an entry is not the value that the double sine decides");
        }
        const double target = sine_table::target_of(layout, sine);
        const double off = format.integer ? std::fabs(value - sine_table::saturated(format, target))
                                          : std::fabs(value - sine) / sine_table::ulp_in(format, std::fabs(sine));
        require(off <= 1 + 0x1p-20, "an entry is more than an ulp from its sine");
    }
    return 0;
}
