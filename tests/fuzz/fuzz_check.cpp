// Fuzzes what sine_table_check does with a command line and a table, in
// memory: options drawn from the input through the checker's own table of
// them (a layout of any format, angles, wave, closing entry, scale, offset,
// byte order and header; the tolerance, --list, --json), any bytes as the
// table, and the check's run as the tool runs it: measure, the slip search
// and the recognition of layouts, the report or the list or the JSON
// object, and the plot; bytes that are text are read as source first.
// What is refused must be said on one line; what the check renders must be
// whole (a report that ends its last line, a JSON object on one line, an
// SVG document), and the report and the JSON of the same check must agree
// on its figures.
//
// The input: a byte whose low 3 bits are the number of options and whose
// bit 3 asks for a plot; each option as a byte that picks its row (but
// --help and --version) and, for one that takes a value, a byte of its
// length (its low 5 bits) and the value; a byte of the table's name's
// length (its low 5 bits) and the name; then the table.
#include "sine_table_check/check_run.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"
#include "sine_table_check/read/table_input.hpp"
#include "sine_table_check/read/table_source.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The input, read from its start on.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte()
    {
        return at_ < size_ ? data_[at_++] : 0;
    }

    // As many as are left, up to count, with no NUL, which no argument
    // holds.
    std::string text(std::size_t count)
    {
        count = std::min(count, size_ - at_);
        std::string taken(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        std::replace(taken.begin(), taken.end(), '\0', '0');
        return taken;
    }

    [[nodiscard]] std::vector<unsigned char> rest() const
    {
        return {data_ + at_, data_ + size_};
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The options the input draws: each an argument of the command line.
std::vector<std::string> arguments_of(Input& input, unsigned count)
{
    std::vector<const sine_table::OptionRow*> rows;
    for (const sine_table::OptionRow& row : sine_table_check::option_rows()) {
        if (row.name != "help" && row.name != "version") {
            rows.push_back(&row);
        }
    }
    std::vector<std::string> arguments;
    for (unsigned a = 0; a < count; ++a) {
        const sine_table::OptionRow& row = *rows[input.byte() % rows.size()];
        std::string argument = "--" + std::string(row.name);
        if (row.value != sine_table::OptionValue::none) {
            const std::size_t length = input.byte() & 31U;
            // An optional value is given only where there is one.
            if (row.value == sine_table::OptionValue::required || length != 0) {
                argument += "=" + input.text(length);
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::FILE* in_memory(std::vector<unsigned char>& bytes)
{
    // fmemopen takes no empty buffer: an empty table is an empty file.
    std::FILE* file = bytes.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
    require(file != nullptr, "cannot open the table in memory");
    return file;
}

// The number after what, to the first character that is no digit, in text
// from its first from on; none where what is not there.
std::optional<std::size_t> number_after(const std::string& text, const std::string& what, std::size_t from = 0)
{
    const std::size_t at = text.find(what, from);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return std::strtoull(text.c_str() + at + what.size(), nullptr, 10);
}

// The figures that the report and the JSON object both give: the entries,
// the correctly rounded ones, those beyond the tolerance.
struct Figures {
    std::optional<std::size_t> entries;
    std::optional<std::size_t> correctly_rounded;
    std::optional<std::size_t> beyond;

    friend bool operator==(const Figures&, const Figures&) = default;
};

Figures figures_of_report(const std::string& report)
{
    // "correctly rounded: 10 of 12", and "beyond the tolerance of 0.5 ulp:
    // 2", each at the start of a line of the report's own.
    const std::string text = "\n" + report;
    const std::size_t correct = text.find("\ncorrectly rounded: ");
    const std::size_t beyond = text.find("\nbeyond the tolerance of ");
    if (correct == std::string::npos || beyond == std::string::npos) {
        return {};
    }
    return {number_after(text, " of ", correct), number_after(text, ": ", correct), number_after(text, ": ", beyond)};
}

Figures figures_of_json(const std::string& json)
{
    // The table's object, and the members after the histogram: each a
    // member of the report's own, not of a note's.
    const std::size_t table = json.find("\"table\":{");
    const std::size_t histogram = json.find("\"histogram\":");
    return {number_after(json, "\"entries\":", json.find("\"name_hex\":", table)),
            number_after(json, "\"correctly_rounded\":", json.find("\"angle_count\":")),
            number_after(json, "\"beyond_tolerance\":", histogram)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const unsigned choice = input.byte();
    std::vector<std::string> arguments = arguments_of(input, choice & 7U);
    std::string name = input.text(input.byte() & 31U);
    if (name.empty()) {
        name = "sintab.bin";
    }
    std::vector<unsigned char> bytes = input.rest();

    // The command line as the tool takes it, the table's name after "--".
    std::vector<std::string> words = {"sine_table_check"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), {"--", name});
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::string refusal;
    std::optional<sine_table_check::Options> read =
        sine_table_check::read_options(static_cast<int>(words.size()), argv.data(), refusal);
    if (!read) {
        require(!refusal.empty() && refusal.find('\n') == std::string::npos, "a refusal that is not one line");
        return 0;
    }
    sine_table_check::Options given = *read;
    // A plot where one is asked for is rendered, and never written.
    if ((choice & 8U) != 0 && given.plot == nullptr) {
        given.plot = "plot.svg";
    }
    // The function of the table is measured at every phase in binary32
    // arithmetic, and a tone's record may be 2^26 samples: each a run of
    // many seconds, which the fuzzer would report as a hang. Both are kept
    // to what takes milliseconds.
    constexpr int most_rounded_phase_bits = 20;
    constexpr std::uint64_t most_samples = std::uint64_t{1} << 16;
    if (given.binary32_arithmetic && given.phase_bits > most_rounded_phase_bits) {
        given.binary32_arithmetic = false;
    }
    if (given.samples > most_samples) {
        given.samples = most_samples;
        given.tone = given.tone < most_samples / 2 ? given.tone : 0;
    }
    const sine_table_check::Plan plan = sine_table_check::plan_of(given);

    // Bytes that are text are read as a table kept as source, as the tool
    // reads them; what is refused there must be one line.
    sine_table_check::Table table(name.c_str(), in_memory(bytes));
    static bool refused_source = false;
    refused_source = false;
    const sine_table_check::Options options =
        sine_table_check::read_table_kind(given, table, [](const std::string& message) {
            require(!message.empty() && message.find('\n') == std::string::npos, "a refusal that is not one line");
            refused_source = true;
        });
    if (refused_source) {
        return 0;
    }
    const sine_table_check::Checked checked = check_table(options, plan, table);
    const sine_table_check::Documents& documents = checked.documents;
    // What stdout would hold: with --list, the listing between the main
    // document's two parts. A whole table's listing is the small tables'
    // work per entry, many times over: some 20 s of it under the
    // sanitizers, past the timeout. Its first pieces are rendered, from
    // the entries in full-size tables.
    std::string main = documents.main;
    if (plan.listed != sine_table_check::Listed::none) {
        sine_table_check::TableListing listing(options, plan, table);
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
    if (plan.json) {
        require(main.front() == '{' && ends_with(main, "}\n"), "the JSON is not one object");
        require(main.find('\n') == main.size() - 1, "the JSON is not one line");
    }
    if (plan.plotted()) {
        require(documents.svg.starts_with("<?xml") && ends_with(documents.svg, "</svg>\n"), "the plot is not whole");
    }

    // The same check as the other document, the report or the JSON object,
    // with no list: their figures and status agree. (Not of a whole table,
    // which would take the fuzzer twice as long.)
    if (bytes.size() > small_table_bytes) {
        return 0;
    }
    sine_table_check::Options other = options;
    other.json = !options.json;
    other.list = false;
    other.plot = nullptr;
    const sine_table_check::Plan other_plan = sine_table_check::plan_of(other);
    sine_table_check::Table again(name.c_str(), in_memory(bytes));
    const sine_table_check::Options other_read = sine_table_check::read_table_kind(other, again);
    const sine_table_check::Checked checked_again = check_table(other_read, other_plan, again);
    require(checked_again.status == checked.status, "the report and the JSON give different statuses");
    const std::string& json = options.json ? documents.main : checked_again.documents.main;
    const std::string& report = options.json ? checked_again.documents.main : documents.main;
    if (plan.json || plan.listed == sine_table_check::Listed::none) {
        const Figures from_report = figures_of_report(report);
        require(from_report.entries && from_report.correctly_rounded && from_report.beyond,
                "the report lacks a figure");
        require(from_report == figures_of_json(json), "the report and the JSON give different figures");
    }
    return 0;
}
