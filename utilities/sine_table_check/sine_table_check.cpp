// sine_table_check: measure every entry of a sine table against the correctly
// rounded sine of its angle, in ulps, and say how accurate the table is.
//
// The table is read as sine_table_dump reads it: a bare file of little-endian
// binary32 values, entry k for angle k of the dump's sweep, or with
// --angles=nominal for k * 0.001 degrees exactly. The report gives the
// entries that are correctly rounded, the largest error and a histogram of
// the errors; --list gives the entries beyond the tolerance instead. The exit
// status is diff's: 0 when every entry is within the tolerance and the table
// is whole, 1 when not, 2 for trouble.

#include "sine_table/file_replacement.hpp"
#include "sine_table/program.hpp"
#include "sine_table/sine.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table/table.hpp"
#include "sine_table_check/huge_pages.hpp"
#include "sine_table_check/parallel.hpp"
#include "sine_table_check/plot.hpp"
#include "sine_table_check/reference.hpp"
#include "sine_table_check/slips.hpp"
#include "sine_table_check/text.hpp"

#include <getopt.h>
#include <gmp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using sine_table_check::Angle;
using sine_table_check::AngleSet;
using sine_table_check::Verdict;

constexpr const char* program_name = "sine_table_check";
constexpr int status_beyond = 1;
constexpr int status_trouble = 2;

[[noreturn]] void fail(const char* what, int error)
{
    sine_table::fail_errno(status_trouble, what, error);
}

struct Options {
    const char* table = "sintab.bin";
    AngleSet angles = AngleSet::sweep;
    bool list = false;
    double tolerance = 0.5;
    const char* tolerance_text = "0.5";
    const char* plot = nullptr;
};

constexpr const char* usage = "Usage: sine_table_check [OPTION]... [TABLE]\n";

[[noreturn]] void usage_error()
{
    sine_table::usage_error(usage, status_trouble);
}

[[noreturn]] void bad_value(const char* option, const char* value, const char* reason)
{
    (void)std::fprintf(stderr, "%s: --%s=%s: %s\n", program_name, option, value, reason);
    usage_error();
}

constexpr const char* help = "Measure each entry of a sine table against the correctly rounded sine of its\n"
                             "angle, in ulps, and report how accurate the table is.\n"
                             "\n"
                             "TABLE is read as sine_table_dump reads sintab.bin: little-endian binary32\n"
                             "entries, entry k for angle k. It is sintab.bin if not given; - reads\n"
                             "standard input.\n"
                             "\n"
                             "  -a, --angles=SET      the angles of the entries: sweep (the default), the\n"
                             "                          358428 angles that sine_table_dump prints, or\n"
                             "                          nominal, the 360000 angles k * 0.001 degrees\n"
                             "  -l, --list            list the entries beyond the tolerance, one a line,\n"
                             "                          tab-separated, in place of the report: index,\n"
                             "                          angle, entry, correctly rounded sine, error in\n"
                             "                          ulps, absolute error\n"
                             "  -m, --max-ulp=X       the tolerance: the largest error in ulps that passes\n"
                             "                          (default 0.5: correctly rounded, but for the sign\n"
                             "                          of a zero; 0: correctly rounded, bit for bit)\n"
                             "  -p, --plot=FILE.svg   also draw the errors against the angle in FILE.svg,\n"
                             "                          which is replaced only once the plot is whole\n"
                             "      --help            display this help and exit\n"
                             "      --version         output version information and exit\n"
                             "\n"
                             "Exit status is 0 if every entry is within the tolerance, 1 if some entry is\n"
                             "beyond it or the table is short, 2 if trouble.\n";

AngleSet parse_angles(const char* value)
{
    if (std::strcmp(value, "sweep") == 0) {
        return AngleSet::sweep;
    }
    if (std::strcmp(value, "nominal") == 0) {
        return AngleSet::nominal;
    }
    bad_value("angles", value, "not sweep or nominal");
}

// A finite, non-negative decimal number, as a whole argument.
double parse_tolerance(const char* value)
{
    double tolerance = 0;
    const char* end = value + std::strlen(value);
    const auto [rest, error] = std::from_chars(value, end, tolerance);
    if (error != std::errc{} || rest != end || !std::isfinite(tolerance) || tolerance < 0) {
        bad_value("max-ulp", value, "not a non-negative number");
    }
    return tolerance;
}

Options parse_options(int argc, char** argv)
{
    enum { help_option = 256, version_option };
    static const option long_options[] = {
        {"angles", required_argument, nullptr, 'a'},
        {"list", no_argument, nullptr, 'l'},
        {"max-ulp", required_argument, nullptr, 'm'},
        {"plot", required_argument, nullptr, 'p'},
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long names the program as argv[0] does in its messages.
    argv[0] = const_cast<char*>(program_name);
    Options options;
    for (int option = 0; (option = getopt_long(argc, argv, "a:lm:p:", long_options, nullptr)) != -1;) {
        switch (option) {
        case 'a':
            options.angles = parse_angles(optarg);
            break;
        case 'l':
            options.list = true;
            break;
        case 'm':
            options.tolerance = parse_tolerance(optarg);
            options.tolerance_text = optarg;
            break;
        case 'p':
            options.plot = optarg;
            break;
        case help_option:
            sine_table::print_help_and_exit(usage, help, status_trouble);
        case version_option:
            sine_table::print_version_and_exit(status_trouble);
        default:
            usage_error();
        }
    }
    if (optind < argc) {
        options.table = argv[optind++];
    }
    if (optind < argc) {
        (void)std::fprintf(stderr, "%s: extra operand '%s'\n", program_name, argv[optind]);
        usage_error();
    }
    return options;
}

struct Table {
    std::vector<float, sine_table_check::HugePageAllocator<float>> entries;
    // The bytes there were to read, where that is known (a regular file).
    std::optional<std::uintmax_t> size;
};

// The table's file, open, and what it is.
struct TableFile {
    std::FILE* file;
    bool standard_input;
    struct stat status;
    bool has_status;
};

TableFile open_table(const char* name)
{
    const bool standard_input = std::strcmp(name, "-") == 0;
    std::FILE* file = standard_input ? stdin : std::fopen(name, "rb");
    if (file == nullptr) {
        fail(name, errno);
    }
    TableFile table{file, standard_input, {}, false};
    table.has_status = fstat(fileno(file), &table.status) == 0;
    return table;
}

// A plot written over the table would destroy it: "--plot sintab.bin", meant
// as "plot, and check sintab.bin", asks for just that. The same file is the
// same device and inode, whatever the name or link it is reached by.
void refuse_a_plot_over_the_table(const char* plot, const TableFile& table)
{
    struct stat status {};
    if (table.has_status && stat(plot, &status) == 0 && status.st_dev == table.status.st_dev &&
        status.st_ino == table.status.st_ino) {
        sine_table::fail(status_trouble, (std::string("--plot=") + plot).c_str(), "is the table being checked");
    }
}

// Reads the first whole entries of the table, at most count of them.
Table read_table(const char* name, const TableFile& file, std::size_t count)
{
    Table table;
    if (file.has_status && S_ISREG(file.status.st_mode)) {
        const off_t position = lseek(fileno(file.file), 0, SEEK_CUR);
        table.size = static_cast<std::uintmax_t>(file.status.st_size - std::max<off_t>(position, 0));
    }
    sine_table::TableReader reader(file.file, count);
    table.entries.reserve(count);
    for (auto block = reader.next_block(); !block.empty(); block = reader.next_block()) {
        table.entries.insert(table.entries.end(), block.begin(), block.end());
    }
    if (reader.error() != 0) {
        fail(name, reader.error());
    }
    return table;
}

// The bytes of the file after the entries, for the slips, where the entries
// end before the file does: up to the slips' bytes in all. The file is read
// on from where the entries end, so a pipe does as well as a file.
std::vector<unsigned char, sine_table_check::HugePageAllocator<unsigned char>>
bytes_after(const Options& options, const TableFile& file, const Table& table)
{
    std::vector<unsigned char, sine_table_check::HugePageAllocator<unsigned char>> bytes;
    const std::size_t read = table.entries.size() * sine_table::entry_size;
    // A regular file says whether it holds more.
    if (table.entries.size() < sine_table_check::angle_count(options.angles) || table.size.value_or(read + 1) <= read) {
        return bytes;
    }
    const std::size_t wanted = sine_table_check::slip_bytes(options.angles) - read;
    bytes.reserve(wanted);
    constexpr std::size_t piece = std::size_t{64} << 10;
    while (bytes.size() < wanted) {
        const std::size_t start = bytes.size();
        bytes.resize(std::min(wanted, start + piece));
        const std::size_t got = std::fread(bytes.data() + start, 1, bytes.size() - start, file.file);
        bytes.resize(start + got);
        if (std::ferror(file.file) != 0) {
            fail(options.table, errno);
        }
        if (got == 0) {
            break;
        }
    }
    return bytes;
}

// The table's bytes as they stand in its file, for the slips: where the host
// is little-endian, the entries as read are those bytes.
std::vector<unsigned char> entry_bytes(const Table& table)
{
    std::vector<unsigned char> bytes;
    if constexpr (std::endian::native != std::endian::little) {
        bytes.resize(table.entries.size() * sine_table::entry_size);
        for (std::size_t k = 0; k < table.entries.size(); ++k) {
            sine_table::encode_entry(table.entries[k], &bytes[k * sine_table::entry_size]);
        }
    }
    return bytes;
}

// Measures entries first to end - 1 in order against their angles, a chunk
// at a time, and calls visit(k, angle, entry, verdict) for each.
template <typename Visit>
void measure_entries(AngleSet angles, std::span<const float> entries, std::size_t first, std::size_t end,
                     sine_table_check::Thresholds thresholds, Visit visit)
{
    // On the stack, since a stretch's worth on the heap goes back to the
    // system when freed, and mapping it again for each stretch costs more
    // than measuring the stretch.
    constexpr std::size_t chunk = 512;
    std::array<Angle, chunk> chunk_angles;
    std::array<Verdict, chunk> verdicts;
    float i = angles == AngleSet::sweep && first < end ? sine_table::angle(first) : 0.0F;
    for (std::size_t start = first; start < end; start += chunk) {
        const std::size_t count = std::min(chunk, end - start);
        for (std::size_t k = 0; k < count; ++k) {
            chunk_angles[k] = angles == AngleSet::sweep
                                  ? Angle{i, sine_table::degrees_per_turn}
                                  : Angle{static_cast<double>(start + k), sine_table::millidegrees_per_turn};
            i = sine_table::advance(i);
        }
        sine_table_check::measure({chunk_angles.data(), count}, entries.subspan(start, count), thresholds,
                                  {verdicts.data(), count});
        for (std::size_t k = 0; k < count; ++k) {
            visit(start + k, chunk_angles[k], entries[start + k], verdicts[k]);
        }
    }
}

const char* angles_text(AngleSet angles)
{
    return angles == AngleSet::sweep ? "the angles of the sweep" : "the nominal angles k * 0.001";
}

// The histogram's rows: errors up to each bound, larger ones, and those that
// are not finite.
constexpr std::array<double, 12> bounds = {0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
constexpr std::size_t larger_row = bounds.size();
constexpr std::size_t not_finite_row = bounds.size() + 1;

// What an error's rank says of it: its row of the histogram and whether it
// is beyond the tolerance, from the thresholds that each verdict ranks it
// against, the bounds and the tolerance in order. A tolerance of 0 asks for
// every entry correctly rounded bit for bit, so -0 where the sine is +0,
// whose error is 0, is beyond it.
class ErrorClasses {
public:
    explicit ErrorClasses(double tolerance) : bit_for_bit_(tolerance == 0)
    {
        std::copy(bounds.begin(), bounds.end(), values_.begin());
        values_.back() = tolerance;
        std::sort(values_.begin(), values_.end());
        tolerance_index_ =
            static_cast<std::size_t>(std::lower_bound(values_.begin(), values_.end(), tolerance) - values_.begin());
    }

    [[nodiscard]] sine_table_check::Thresholds thresholds() const
    {
        return values_;
    }

    [[nodiscard]] bool beyond_tolerance(float entry, const Verdict& verdict) const
    {
        return bit_for_bit_ ? !sine_table::same_bits(entry, verdict.correctly_rounded)
                            : verdict.rank > tolerance_index_;
    }

    [[nodiscard]] std::size_t row(const Verdict& verdict) const
    {
        if (std::isinf(verdict.error)) {
            return not_finite_row;
        }
        return verdict.rank - (verdict.rank > tolerance_index_ ? 1 : 0);
    }

private:
    std::array<double, bounds.size() + 1> values_{};
    std::size_t tolerance_index_ = 0;
    bool bit_for_bit_;
};

// An entry and its verdict, where the report names one.
struct Named {
    std::size_t k = 0;
    Angle angle{};
    float entry = 0;
    Verdict verdict{0, -1, 0, -1};
};

struct Summary {
    std::size_t entries = 0;
    std::size_t correctly_rounded = 0;
    std::size_t beyond = 0;
    std::array<std::size_t, bounds.size() + 2> rows{};
    // The first of the entries with the largest error, and with the largest
    // absolute error, and the first beyond the tolerance.
    Named worst;
    Named worst_absolute;
    std::optional<Named> first_beyond;

    void count(const ErrorClasses& classes, std::size_t k, Angle angle, float entry, const Verdict& verdict)
    {
        correctly_rounded += sine_table::same_bits(entry, verdict.correctly_rounded) ? 1 : 0;
        ++rows[classes.row(verdict)];
        if (classes.beyond_tolerance(entry, verdict)) {
            ++beyond;
            if (!first_beyond) {
                first_beyond = Named{k, angle, entry, verdict};
            }
        }
        if (verdict.error > worst.verdict.error) {
            worst = {k, angle, entry, verdict};
        }
        if (verdict.absolute_error > worst_absolute.verdict.absolute_error) {
            worst_absolute = {k, angle, entry, verdict};
        }
    }

    // Adds the summary of the entries that follow.
    void add(const Summary& next)
    {
        entries += next.entries;
        correctly_rounded += next.correctly_rounded;
        beyond += next.beyond;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            rows[row] += next.rows[row];
        }
        if (next.worst.verdict.error > worst.verdict.error) {
            worst = next.worst;
        }
        if (next.worst_absolute.verdict.absolute_error > worst_absolute.verdict.absolute_error) {
            worst_absolute = next.worst_absolute;
        }
        if (!first_beyond) {
            first_beyond = next.first_beyond;
        }
    }
};

// The line --list prints for an entry.
std::string list_line(std::size_t k, Angle angle, float entry, const Verdict& verdict)
{
    std::string line;
    sine_table_check::append(line, "%zu\t%s\t%.9g\t%.9g\t%s\t%s\n", k, sine_table_check::angle_text(angle).c_str(),
                             static_cast<double>(entry), static_cast<double>(verdict.correctly_rounded),
                             sine_table_check::error_text(angle, entry, verdict.error).c_str(),
                             sine_table_check::absolute_error_text(angle, entry, verdict).c_str());
    return line;
}

// What the check of a stretch of entries found.
struct Part {
    Summary summary;
    std::string list;
    // On the heap: a part is made for each stretch of entries, and most
    // checks draw no plot.
    std::unique_ptr<sine_table_check::Plot> plot;
};

// Measures every entry, and summarises, lists (if asked to) and draws (if
// there is a plot) what it finds.
Part check_entries(const Options& options, std::span<const float> entries)
{
    const ErrorClasses classes(options.tolerance);
    auto check = [&](std::size_t first, std::size_t end) {
        Part part;
        part.summary.entries = end - first;
        if (options.plot != nullptr) {
            part.plot = std::make_unique<sine_table_check::Plot>(options.tolerance, options.tolerance_text);
        }
        measure_entries(options.angles, entries, first, end, classes.thresholds(),
                        [&](std::size_t k, Angle angle, float entry, const Verdict& verdict) {
                            part.summary.count(classes, k, angle, entry, verdict);
                            const bool beyond = classes.beyond_tolerance(entry, verdict);
                            if (beyond && options.list) {
                                part.list += list_line(k, angle, entry, verdict);
                            }
                            if (part.plot) {
                                part.plot->add(k, angle, entry, verdict.error, beyond);
                            }
                        });
        return part;
    };
    std::vector<Part> parts = sine_table_check::in_parallel(entries.size(), check);
    Part whole = std::move(parts[0]);
    for (std::size_t p = 1; p < parts.size(); ++p) {
        whole.summary.add(parts[p].summary);
        whole.list += parts[p].list;
        if (whole.plot) {
            whole.plot->add(*parts[p].plot);
        }
    }
    return whole;
}

const char* entries_word(std::size_t count)
{
    return count == 1 ? "entry" : "entries";
}

std::string readable_error(const Named& named)
{
    return sine_table_check::readable_error_text(named.verdict.error);
}

std::string report(const Options& options, const Summary& summary)
{
    using sine_table_check::append;
    std::string out;
    append(out, "table: %s, %zu %s, against %s\n", options.table, summary.entries, entries_word(summary.entries),
           angles_text(options.angles));
    append(out, "correctly rounded: %zu of %zu\n", summary.correctly_rounded, summary.entries);
    if (summary.entries == 0) {
        append(out, "max error: none, the table holds no whole entry\n");
    } else {
        const Named& worst = summary.worst;
        append(out, "max error: %s ulp at entry %zu, angle %s\n", readable_error(worst).c_str(), worst.k,
               sine_table_check::angle_text(worst.angle).c_str());
        append(out, "  entry %.9g, correctly rounded %.9g\n", static_cast<double>(worst.entry),
               static_cast<double>(worst.verdict.correctly_rounded));
        const Named& absolute = summary.worst_absolute;
        append(out, "max absolute error: %s at entry %zu, angle %s\n",
               sine_table_check::absolute_error_text(absolute.angle, absolute.entry, absolute.verdict).c_str(),
               absolute.k, sine_table_check::angle_text(absolute.angle).c_str());
    }

    // The finite rows that hold entries (the first always), then the
    // entries that are not finite.
    append(out, "errors:\n");
    for (std::size_t row = 0; row <= larger_row; ++row) {
        if (row != 0 && summary.rows[row] == 0) {
            continue;
        }
        char label[32];
        if (row == larger_row) {
            (void)std::snprintf(label, sizeof label, "> %g ulp", bounds.back());
        } else {
            (void)std::snprintf(label, sizeof label, "<= %g ulp", bounds[row]);
        }
        append(out, "  %-14s %7zu\n", label, summary.rows[row]);
    }
    append(out, "  %-14s %7zu\n", "not finite", summary.rows[not_finite_row]);
    append(out, "beyond the tolerance of %s ulp: %zu\n", options.tolerance_text, summary.beyond);
    if (summary.first_beyond) {
        append(out, "first beyond the tolerance: entry %zu, angle %s\n", summary.first_beyond->k,
               sine_table_check::angle_text(summary.first_beyond->angle).c_str());
    }
    return out;
}

// What the report adds: the slips that explain a table beyond its
// tolerance, which are looked for only then, and a file longer than the
// table that is checked.
std::string notes(const Options& options, const TableFile& file, const Table& table, const Summary& summary)
{
    std::string out;
    const std::size_t length = sine_table_check::angle_count(options.angles);
    if (summary.beyond != 0 || table.entries.size() < length) {
        const auto after = bytes_after(options, file, table);
        const std::vector<unsigned char> encoded = entry_bytes(table);
        const sine_table_check::TableBytes bytes{
            encoded.empty() ? std::span(reinterpret_cast<const unsigned char*>(table.entries.data()),
                                        table.entries.size() * sine_table::entry_size)
                            : std::span<const unsigned char>(encoded),
            after};
        for (const std::string& note : sine_table_check::slip_notes(bytes, options.angles)) {
            out += note;
        }
    }
    if (table.size && *table.size > length * sine_table::entry_size) {
        sine_table_check::append(out, "note: %s holds %ju bytes; only its first %zu, %s %zu entries, are checked\n",
                                 options.table, *table.size, length * sine_table::entry_size,
                                 options.angles == AngleSet::sweep ? "the sweep's" : "the nominal angles'", length);
    }
    return out;
}

void write_plot(const Options& options, const Summary& summary, const sine_table_check::Plot& plot,
                sine_table::FileReplacement& file)
{
    std::string title = options.table;
    if (summary.entries != 0) {
        sine_table_check::append(title, ": %zu %s beyond the tolerance of %s ulp, max error %s ulp", summary.beyond,
                                 entries_word(summary.beyond), options.tolerance_text,
                                 readable_error(summary.worst).c_str());
    }
    const std::string subtitle = std::to_string(summary.entries) + " " + entries_word(summary.entries) + " against " +
                                 angles_text(options.angles) + "; the largest error in each half degree";
    const std::string svg = plot.svg(title, subtitle);
    if (std::fwrite(svg.data(), 1, svg.size(), file.stream()) != svg.size() || !file.commit()) {
        fail(options.plot, errno);
    }
}

// GMP and MPFR take their memory through these, and cannot be told that
// there is none: the check ends here, on whichever thread, with the same
// message as when the checker's own memory runs out. quick_exit, since other
// threads may still be measuring; a plot's temporary file is still removed.
const char* table_for_messages = "sintab.bin";

[[noreturn]] void out_of_memory()
{
    (void)std::fprintf(stderr, "%s: %s: %s\n", program_name, table_for_messages, std::strerror(ENOMEM));
    std::quick_exit(status_trouble);
}

void* allocate(std::size_t size)
{
    void* memory = std::malloc(size);
    if (memory == nullptr) {
        out_of_memory();
    }
    return memory;
}

void* reallocate(void* memory, std::size_t /*old_size*/, std::size_t size)
{
    void* moved = std::realloc(memory, size);
    if (moved == nullptr) {
        out_of_memory();
    }
    return moved;
}

void release(void* memory, std::size_t /*size*/)
{
    std::free(memory);
}

int check(const Options& options)
{
    TableFile file = open_table(options.table);
    // The plot's new file is made before anything is measured, so that a
    // plot that cannot be written fails at once.
    sine_table::FileReplacement plot_file;
    if (options.plot != nullptr) {
        refuse_a_plot_over_the_table(options.plot, file);
        if (!plot_file.open(options.plot)) {
            fail(options.plot, errno);
        }
    }
    const std::size_t length = sine_table_check::angle_count(options.angles);
    const Table table = read_table(options.table, file, length);

    const Part checked = check_entries(options, table.entries);
    const Summary& summary = checked.summary;
    // The plot first: it is then whole whatever becomes of stdout.
    if (checked.plot) {
        write_plot(options, summary, *checked.plot, plot_file);
    }
    // With --list, stdout is the list alone, and the notes go to stderr.
    const std::string added = notes(options, file, table, summary);
    const std::string out = options.list ? checked.list : report(options, summary) + added;
    sine_table::write_stdout(out.data(), out.size(), status_trouble);
    sine_table::close_stdout(status_trouble);
    if (options.list) {
        (void)std::fputs(added.c_str(), stderr);
    }
    if (!file.standard_input) {
        (void)std::fclose(file.file);
    }

    if (table.entries.size() < length) {
        sine_table::fail_short_table(status_beyond, options.table, table.entries.size(), length);
    }
    return summary.beyond == 0 ? EXIT_SUCCESS : status_beyond;
}

} // namespace

int main(int argc, char** argv)
{
    sine_table::set_program_name(program_name);
    mp_set_memory_functions(allocate, reallocate, release);
    const Options options = parse_options(argc, argv);
    table_for_messages = options.table;
    try {
        return check(options);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}
