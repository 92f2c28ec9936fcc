// Exhaustive check of the formatters: every one of the 2^32 binary32 bit
// patterns is formatted and compared with snprintf("%f") of the same value
// widened to double, by format_fixed and, in whole lines, by each vectorised
// line writer that this machine has. Prints what it found and exits 1 on any
// difference.
//
// The vectorised writers format several lines at a time, one per lane, so
// each pattern goes through them in every lane position: the patterns that
// they write themselves (whose text has one integer digit) are laid out after
// 0 to lanes - 1 lines of padding, once for each, beside other such patterns.
// The others send their whole batch to the scalar formatter, so their lane
// cannot matter; they go through once, beside each other, to show that each
// is sent there: the NaNs, the infinities and the finite values below 2^33.
// The finite values from 2^33 up are sent there by the same comparison as
// 2^33 itself (|x| * 10^6 + 2^52 against 2^52 + 10^7, and rounding is
// monotonic), and their text is format_fixed's, checked for every pattern.
// The lines' angles are those of stretches of the sweep of every kind the
// writers tell apart: 1, 2 and 3 integer digits, each hundreds digit. Before
// the patterns, every angle of the sweep is checked through every writer, the
// scalar one included.
//
// snprintf is the expensive half. With --quick it is called once for each
// magnitude: the positive pattern is compared with its text, and the negative
// one with "-" followed by it, which is how printf prints the sign of every
// value, zeros, infinities and NaNs included; every 64th negative pattern is
// still compared with snprintf's own text, to confirm that rule as it goes.
// That takes about half as long.
//
// On a terminal it shows its progress as it goes; into a file or a pipe it
// prints only its result.
//
// Usage: fixed_format_exhaustive [--quick] [THREADS]   (default: the CPUs it
// may use); --help says so.

#include "exhaustive.hpp"
#include "printf_oracle.hpp"
#include "sine_table/fixed_format.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table_dump/lines.hpp"
#include "sine_table_dump/vector_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t chunk_count = 1 << 16;
constexpr std::uint64_t chunk_size = (std::uint64_t{1} << 31) / chunk_count;
constexpr int mismatches_shown = 20;

// A stretch of the sweep within one segment, for the vectorised writers'
// lines: its first angle, how many lines it holds, and its angles' text.
struct Window {
    std::size_t first;
    std::size_t length;
    int digits;
    int hundreds;
};

struct Check {
    bool quick = false;
    // The vectorised line writers of this CPU.
    std::vector<const sine_table_dump::LineWriter*> writers;
    std::vector<std::string> angle_texts; // "sin(<angle>) = ", from the recurrence
    std::vector<Window> windows;
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report;
};

void report_mismatch(Check& check, const char* what, std::uint32_t bits, const std::string& expected,
                     const char* actual, std::size_t length)
{
    if (check.mismatches.fetch_add(1) < mismatches_shown) {
        const std::lock_guard<std::mutex> lock(check.report);
        std::printf("MISMATCH %s 0x%08X: snprintf \"%s\", got \"%.*s\"\n", what, static_cast<unsigned>(bits),
                    expected.c_str(), static_cast<int>(std::min<std::size_t>(length, 80)), actual);
        (void)std::fflush(stdout);
    }
}

// Compares format_fixed's text for bits with expected, and checks that it
// stays within max_fixed_length.
void check_format_fixed(Check& check, std::uint32_t bits, const std::string& expected)
{
    char actual[sine_table::max_fixed_length + 16];
    const char* end = sine_table::format_fixed(actual, std::bit_cast<float>(bits));
    const auto length = static_cast<std::size_t>(end - actual);
    if (length > sine_table::max_fixed_length || expected.compare(0, std::string::npos, actual, length) != 0) {
        report_mismatch(check, "format_fixed", bits, expected, actual, length);
    }
}

// The lines that the entries with these texts make with the angles from k
// on.
std::string expected_lines(const Check& check, std::size_t k, const std::vector<const std::string*>& texts)
{
    std::string lines;
    for (std::size_t j = 0; j < texts.size(); ++j) {
        lines += check.angle_texts[k + j];
        lines += *texts[j];
        lines += '\n';
    }
    return lines;
}

// Writes the lines of values, after shift lines of padding (0.5), with the
// angles of window from line first on for the values, by the line writer's
// segment writer, and compares them with expected, the values' lines. Reports the
// first pattern whose line differs.
void check_lines(Check& check, const sine_table_dump::LineWriter& writer, const Window& window, std::size_t first,
                 const std::vector<float>& values, const std::vector<const std::string*>& texts,
                 const std::string& expected, std::size_t shift, std::vector<float>& entries, std::vector<char>& buffer)
{
    const std::size_t k = window.first + first - shift;
    entries.assign(shift, 0.5F);
    entries.insert(entries.end(), values.begin(), values.end());
    const sine_table::Run& run = sine_table::run_of(k);
    const sine_table_dump::detail::Segment segment{sine_table::angle_of(run, k), run.step, entries.data(),
                                                   entries.size(), window.hundreds};
    buffer.resize(entries.size() * sine_table_dump::max_line_length + sine_table_dump::slack);
    const char* end = writer.segments->by_digits[window.digits - 1](buffer.data(), segment);
    std::string padding;
    for (std::size_t j = 0; j < shift; ++j) {
        padding += check.angle_texts[k + j] + "0.500000\n";
    }
    const auto length = static_cast<std::size_t>(end - buffer.data());
    if (length == padding.size() + expected.size() && std::memcmp(buffer.data(), padding.data(), padding.size()) == 0 &&
        std::memcmp(buffer.data() + padding.size(), expected.data(), expected.size()) == 0) {
        return;
    }
    // Find the first line that differs, for the report.
    const char* line = buffer.data() + std::min(length, padding.size());
    for (std::size_t j = 0; j < values.size(); ++j) {
        const std::string wanted = check.angle_texts[k + shift + j] + *texts[j] + "\n";
        if (static_cast<std::size_t>(end - line) < wanted.size() ||
            std::memcmp(line, wanted.data(), wanted.size()) != 0) {
            report_mismatch(check, writer.name.data(), std::bit_cast<std::uint32_t>(values[j]), wanted, line,
                            static_cast<std::size_t>(end - line));
            return;
        }
        line += wanted.size();
    }
    report_mismatch(check, writer.name.data(), 0, "(the padding lines)", buffer.data(), length);
}

// A text with one integer digit, which the vectorised writers format
// themselves.
bool in_vector_range(const std::string& text)
{
    const std::size_t point = text.find('.');
    return point != std::string::npos && point - (text[0] == '-' ? 1 : 0) == 1;
}

// Checks the patterns' lines in every lane of each vectorised writer, a
// piece at a time, each piece with the angles of another window.
void check_in_every_lane(Check& check, const std::vector<std::uint32_t>& patterns,
                         const std::vector<std::string>& texts, std::uint64_t chunk, std::vector<char>& buffer)
{
    std::vector<float> in_range;
    std::vector<const std::string*> in_range_texts;
    std::vector<float> others;
    std::vector<const std::string*> other_texts;
    constexpr std::uint32_t two_to_the_33 = 0x50000000;
    constexpr std::uint32_t not_finite = 0x7F800000;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        const std::uint32_t magnitude = patterns[p] & 0x7FFFFFFF;
        if (in_vector_range(texts[p])) {
            in_range.push_back(std::bit_cast<float>(patterns[p]));
            in_range_texts.push_back(&texts[p]);
        } else if (magnitude < two_to_the_33 || magnitude >= not_finite) {
            others.push_back(std::bit_cast<float>(patterns[p]));
            other_texts.push_back(&texts[p]);
        }
    }
    constexpr std::size_t piece = 1024;
    std::vector<float> values;
    std::vector<const std::string*> value_texts;
    std::vector<float> entries;
    for (const sine_table_dump::LineWriter* writer : check.writers) {
        const std::size_t lanes = writer->segments->lanes;
        std::uint64_t call = chunk;
        auto check_piece = [&](const std::vector<float>& all, const std::vector<const std::string*>& all_texts,
                               std::size_t begin, std::size_t shifts) {
            const std::size_t end = std::min(all.size(), begin + piece);
            values.assign(all.begin() + static_cast<std::ptrdiff_t>(begin),
                          all.begin() + static_cast<std::ptrdiff_t>(end));
            value_texts.assign(all_texts.begin() + static_cast<std::ptrdiff_t>(begin),
                               all_texts.begin() + static_cast<std::ptrdiff_t>(end));
            const Window& window = check.windows[call % check.windows.size()];
            const std::size_t first = lanes + call * 977 % (window.length - piece - lanes);
            ++call;
            const std::string expected = expected_lines(check, window.first + first, value_texts);
            for (std::size_t shift = 0; shift < shifts; ++shift) {
                check_lines(check, *writer, window, first, values, value_texts, expected, shift, entries, buffer);
            }
        };
        for (std::size_t begin = 0; begin < in_range.size(); begin += piece) {
            check_piece(in_range, in_range_texts, begin, lanes);
        }
        for (std::size_t begin = 0; begin < others.size(); begin += piece) {
            check_piece(others, other_texts, begin, 1);
        }
    }
}

// A thread's buffers, kept from chunk to chunk.
struct Buffers {
    std::vector<std::uint32_t> patterns;
    std::vector<std::string> texts;
    std::vector<char> buffer;
};

// The patterns of one chunk of magnitudes, both signs, on format_fixed and
// in every lane of every writer.
void check_chunk(Check& check, std::uint64_t chunk, Buffers& buffers)
{
    constexpr std::uint32_t sign = 0x80000000;
    auto& [patterns, texts, buffer] = buffers;
    patterns.clear();
    texts.clear();
    for (std::uint64_t magnitude = chunk * chunk_size; magnitude < (chunk + 1) * chunk_size; ++magnitude) {
        const auto positive = static_cast<std::uint32_t>(magnitude);
        std::string text = printf_fixed(positive);
        std::string negative = check.quick ? "-" + text : printf_fixed(positive | sign);
        if (check.quick && magnitude % 64 == 0) {
            const std::string full = printf_fixed(positive | sign);
            if (full != negative) {
                report_mismatch(check, "printf's sign rule", positive | sign, full, negative.data(), negative.size());
            }
        }
        patterns.push_back(positive);
        texts.push_back(std::move(text));
        patterns.push_back(positive | sign);
        texts.push_back(std::move(negative));
    }
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        check_format_fixed(check, patterns[p], texts[p]);
    }
    check_in_every_lane(check, patterns, texts, chunk, buffer);
    check.checked.fetch_add(patterns.size());
}

// Every angle of the sweep through every writer of this machine, with entries
// of every sign and a few widths.
std::uint64_t check_every_angle(Check& check)
{
    std::vector<float> entries(sine_table::sweep_length);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        entries[k] = static_cast<float>(static_cast<double>(k % 2001) / 1000.0 - 1.0) * (k % 7 == 0 ? 7.0F : 1.0F);
    }
    std::uint64_t mismatches = 0;
    std::vector<char> buffer;
    for (const sine_table_dump::LineWriter& writer : sine_table_dump::line_writers()) {
        if (!sine_table_dump::supported(writer)) {
            continue;
        }
        constexpr std::size_t stretch = 4099;
        for (std::size_t first = 0; first < entries.size(); first += stretch) {
            const std::size_t count = std::min(stretch, entries.size() - first);
            buffer.resize(count * sine_table_dump::max_line_length + sine_table_dump::slack);
            const char* end = writer.write(buffer.data(), first, &entries[first], count);
            std::string expected;
            for (std::size_t k = first; k < first + count; ++k) {
                expected += check.angle_texts[k] + printf_fixed(std::bit_cast<std::uint32_t>(entries[k])) + "\n";
            }
            if (expected.compare(0, std::string::npos, buffer.data(), static_cast<std::size_t>(end - buffer.data())) !=
                0) {
                std::printf("MISMATCH %.*s line writer: the lines of angles %zu to %zu\n",
                            static_cast<int>(writer.name.size()), writer.name.data(), first, first + count - 1);
                ++mismatches;
            }
        }
    }
    return mismatches;
}

// The stretches of the sweep that the lines of patterns use: one segment of
// each kind, found from the recurrence's angles.
std::vector<Window> windows(const std::vector<float>& angles)
{
    auto index = [&](double degrees) {
        return static_cast<std::size_t>(std::lower_bound(angles.begin(), angles.end(), degrees) - angles.begin());
    };
    // Within one run each (see sweep.hpp): 4 to 8, 16 to 64, 100 to 128,
    // 200 to 256 and 300 to 360 degrees, a little inside.
    const std::array<std::array<double, 4>, 5> stretches = {{
        {4.01, 7.99, 1, 0},
        {16.01, 63.99, 2, 0},
        {100.01, 127.99, 3, 1},
        {200.01, 255.99, 3, 2},
        {300.01, 359.99, 3, 3},
    }};
    std::vector<Window> result;
    result.reserve(stretches.size());
    for (const auto& [from, to, digits, hundreds] : stretches) {
        result.push_back({index(from), index(to) - index(from), static_cast<int>(digits), static_cast<int>(hundreds)});
    }
    return result;
}

void show_progress(const Check& check, std::chrono::steady_clock::time_point start)
{
    constexpr double total = 4294967296.0;
    const auto done = static_cast<double>(check.checked.load());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    const double left = rate > 0 ? (total - done) / rate : 0;
    std::printf("\r%.0f of %.0f patterns (%.1f%%), %.1f million a second, %.0f s left   ", done, total,
                100 * done / total, rate / 1e6, left);
    (void)std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Check check;
    exhaustive::Options options;
    if (const auto status = exhaustive::parse_options(
            argc, argv, "fixed_format_exhaustive",
            "the negative patterns by printf's sign rule, with one in 64 of them through snprintf", options)) {
        return *status;
    }
    check.quick = options.quick;
    const unsigned threads = options.threads;
    for (const sine_table_dump::LineWriter& writer : sine_table_dump::line_writers()) {
        if (writer.segments != nullptr && sine_table_dump::supported(writer)) {
            check.writers.push_back(&writer);
        } else if (!sine_table_dump::supported(writer)) {
            exhaustive::say_not_checked("the " + std::string(writer.name) + " lines");
        }
    }
    std::vector<float> angles;
    sine_table::for_each_angle([&](std::size_t, float i) { angles.push_back(i); });
    for (const float angle : angles) {
        check.angle_texts.push_back("sin(" + printf_fixed(std::bit_cast<std::uint32_t>(angle)) + ") = ");
    }
    check.windows = windows(angles);

    std::string checked = "format_fixed";
    for (const sine_table_dump::LineWriter* writer : check.writers) {
        checked += ", the " + std::string(writer->name) + " lines";
    }
    std::printf("checking all 2^32 bit patterns against snprintf(\"%%f\") on %u threads%s: %s\n", threads,
                check.quick ? ", negative ones by printf's sign rule" : "", checked.c_str());
    (void)std::fflush(stdout);

    const std::uint64_t angle_mismatches = check_every_angle(check);
    const auto start = std::chrono::steady_clock::now();
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    std::function<void()> progress;
    if (terminal) {
        progress = [&] { show_progress(check, start); };
    }
    exhaustive::run<Buffers>(
        chunk_count, threads, [&](std::size_t chunk, Buffers& buffers) { check_chunk(check, chunk, buffers); }, {},
        progress);
    if (terminal) {
        std::printf("\r%*s\r", 79, "");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("every sweep angle on every writer: %llu mismatches\n",
                static_cast<unsigned long long>(angle_mismatches));
    std::printf("%llu patterns checked, %llu mismatches, %.0f s\n",
                static_cast<unsigned long long>(check.checked.load()),
                static_cast<unsigned long long>(check.mismatches.load()), seconds);
    return check.mismatches.load() == 0 && angle_mismatches == 0 && check.checked.load() == (std::uint64_t{1} << 32)
               ? EXIT_SUCCESS
               : EXIT_FAILURE;
}
