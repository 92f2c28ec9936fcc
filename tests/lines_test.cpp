// The dump's line writers, every one that this CPU supports, against lines
// made of snprintf("%f") texts and the angles of the sweep's own recurrence;
// and the sweep's runs against that recurrence, angle by angle.

#include "patterns.hpp"
#include "printf_oracle.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table_dump/lines.hpp"
#include "sine_table_dump/vector_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using sine_table_dump::LineWriter;

const std::vector<float>& recurrence_angles()
{
    static const std::vector<float> angles = [] {
        std::vector<float> result;
        sine_table::for_each_angle([&](std::size_t, float i) { result.push_back(i); });
        return result;
    }();
    return angles;
}

// "sin(<angle>) = " for every angle, once.
const std::vector<std::string>& line_starts()
{
    static const std::vector<std::string> starts = [] {
        std::vector<std::string> result;
        for (const float angle : recurrence_angles()) {
            result.push_back("sin(" + printf_fixed(std::bit_cast<std::uint32_t>(angle)) + ") = ");
        }
        return result;
    }();
    return starts;
}

std::string expected_lines(std::size_t first, const std::vector<float>& entries)
{
    std::string text;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        text += line_starts()[first + j];
        text += printf_fixed(std::bit_cast<std::uint32_t>(entries[j]));
        text += '\n';
    }
    return text;
}

// The writer's text, written into a buffer of exactly the room it may use,
// which it must not overrun.
std::string actual_lines(const LineWriter& writer, std::size_t first, const std::vector<float>& entries)
{
    constexpr char sentinel = '\x7F';
    const std::size_t room = entries.size() * sine_table_dump::max_line_length + sine_table_dump::slack;
    std::vector<char> buffer(room + 64, sentinel);
    const char* end = writer.write(buffer.data(), first, entries.data(), entries.size());
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(room), buffer.end(),
                            [](char c) { return c == sentinel; }))
        << "the " << writer.name << " line writer wrote past its room";
    return {static_cast<const char*>(buffer.data()), end};
}

std::vector<const LineWriter*> supported_line_writers()
{
    std::vector<const LineWriter*> writers;
    for (const LineWriter& writer : sine_table_dump::line_writers()) {
        if (sine_table_dump::supported(writer)) {
            writers.push_back(&writer);
        }
    }
    return writers;
}

// The first difference of two texts, for a readable failure.
std::string first_difference(const std::string& expected, const std::string& actual)
{
    const auto [mismatch, _] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto at = static_cast<std::size_t>(mismatch - expected.begin());
    const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
    return "expected \"" + expected.substr(from, 60) + "\", got \"" + actual.substr(from, 60) + "\"";
}

void expect_lines_from_every_writer(std::size_t first, const std::vector<float>& entries)
{
    const std::string expected = expected_lines(first, entries);
    for (const LineWriter* writer : supported_line_writers()) {
        const std::string actual = actual_lines(*writer, first, entries);
        EXPECT_TRUE(actual == expected) << writer->name << " line writer, lines from angle " << first << ": "
                                        << first_difference(expected, actual);
    }
}

std::vector<float> values(const std::vector<std::uint32_t>& patterns)
{
    std::vector<float> result;
    result.reserve(patterns.size());
    for (const std::uint32_t bits : patterns) {
        result.push_back(std::bit_cast<float>(bits));
    }
    return result;
}

// Writes the entries in stretches of a length prime to the batch sizes, from
// angles all over the sweep, so that every entry meets many lane positions
// and angles.
void expect_all_lines_match(const std::vector<float>& entries)
{
    constexpr std::size_t stretch = 4093;
    for (std::size_t start = 0, call = 0; start < entries.size(); start += stretch, ++call) {
        const std::vector<float> part(entries.begin() + static_cast<std::ptrdiff_t>(start),
                                      entries.begin() +
                                          static_cast<std::ptrdiff_t>(std::min(entries.size(), start + stretch)));
        expect_lines_from_every_writer(call * 7919 % (sine_table::sweep_length - stretch), part);
    }
}

TEST(SweepRuns, HoldEveryAngleOfTheRecurrence)
{
    const std::vector<float>& angles = recurrence_angles();
    ASSERT_EQ(angles.size(), sine_table::sweep_length);
    std::size_t next = 0;
    for (const sine_table::Run& run : sine_table::runs) {
        EXPECT_EQ(run.first, next);
        next = run.first + run.length;
    }
    EXPECT_EQ(next, sine_table::sweep_length);
    std::size_t differing = 0;
    for (std::size_t k = 0; k < angles.size(); ++k) {
        differing += std::bit_cast<std::uint32_t>(sine_table::angle(k)) != std::bit_cast<std::uint32_t>(angles[k]);
    }
    EXPECT_EQ(differing, 0U);
}

TEST(LineWriters, EveryExponentAndSign)
{
    expect_all_lines_match(values(every_exponent_and_sign()));
}

TEST(LineWriters, RoundingTiesAndTheirNeighbours)
{
    expect_all_lines_match(values(rounding_ties_and_neighbours()));
}

TEST(LineWriters, EveryNaNPayloadShape)
{
    expect_all_lines_match(values(nan_payload_shapes()));
}

// Values that the vectorised writers must leave to the scalar formatter, and
// some at the edge of their range that they must not, each in every lane
// position of a batch of 16 sine-like values.
TEST(LineWriters, BatchesMixingCommonAndOutOfRangeValues)
{
    const float cases[] = {
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        10.0F,
        -10.0F,
        9.9999995F,  // rounds up to 10.000000
        9.99999905F, // 9.999999, the last in range
        -9.99999905F,
        1e30F,
        std::numeric_limits<float>::max(),
        -0.0F,
        0.0F,
        std::numeric_limits<float>::denorm_min(),
        -1e-9F,
        0.9999995F, // rounds up to 1.000000
    };
    std::mt19937 random(13);
    std::uniform_real_distribution<float> sine_like(-1.0F, 1.0F);
    std::vector<float> entries;
    for (const float value : cases) {
        for (std::size_t lane = 0; lane < 16; ++lane) {
            for (std::size_t k = 0; k < 16; ++k) {
                entries.push_back(k == lane ? value : sine_like(random));
            }
        }
    }
    for (const std::size_t first :
         {std::size_t{0}, std::size_t{5000}, std::size_t{70000}, std::size_t{200000}, std::size_t{320000}}) {
        expect_lines_from_every_writer(first, entries);
    }
}

// Out-of-range values after every number of entries in range from 0 to 40,
// so that a batch that the vectorised writers must leave to the scalar
// formatter comes first, second, third or later in a stretch of batches, and
// at every lane, with stretches of every length after it.
TEST(LineWriters, OutOfRangeValuesAfterEveryGap)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<float> sine_like(-1.0F, 1.0F);
    for (std::size_t gap = 0; gap <= 40; ++gap) {
        std::vector<float> entries;
        for (int repeat = 0; repeat < 4; ++repeat) {
            entries.push_back(std::numeric_limits<float>::quiet_NaN());
            for (std::size_t k = 0; k < gap; ++k) {
                entries.push_back(sine_like(random));
            }
        }
        expect_lines_from_every_writer(1000, entries);
        entries.erase(entries.begin());
        expect_lines_from_every_writer(250000, entries);
    }
}

// Stretches that start, end or cross where a run ends or the angles' text
// changes width (10 and 100 degrees) or hundreds digit (200 and 300), and the
// whole sweep in one stretch.
TEST(LineWriters, StretchesAcrossRunsAndTextChanges)
{
    std::vector<std::size_t> edges;
    for (const sine_table::Run& run : sine_table::runs) {
        edges.push_back(run.first);
    }
    const std::vector<float>& angles = recurrence_angles();
    for (const double degrees : {10.0, 100.0, 200.0, 300.0}) {
        edges.push_back(
            static_cast<std::size_t>(std::lower_bound(angles.begin(), angles.end(), degrees - 5e-7F) - angles.begin()));
    }
    std::mt19937 random(17);
    std::uniform_real_distribution<float> sine_like(-1.0F, 1.0F);
    for (const std::size_t edge : edges) {
        for (const std::size_t before : {0, 1, 3, 7, 13}) {
            for (const std::size_t length : {1, 5, 8, 17, 40}) {
                const std::size_t first = edge >= before ? edge - before : 0;
                const std::size_t count = std::min(length, sine_table::sweep_length - first);
                std::vector<float> entries(count);
                std::generate(entries.begin(), entries.end(), [&] { return sine_like(random); });
                expect_lines_from_every_writer(first, entries);
            }
        }
    }
    std::vector<float> sines;
    sines.reserve(angles.size());
    for (const float angle : angles) {
        sines.push_back(static_cast<float>(std::sin(static_cast<double>(angle) * 0.017453292519943295)));
    }
    expect_lines_from_every_writer(0, sines);
}

// The CPU features that a writer needs and this CPU lacks, by name.
std::string missing_features(const LineWriter& writer)
{
    constexpr std::array<std::pair<unsigned, const char*>, 4> names = {{
        {sine_table::avx2, "AVX2"},
        {sine_table::fma, "FMA"},
        {sine_table::avx512f, "AVX-512F"},
        {sine_table::avx512bw, "AVX-512BW"},
    }};
    std::string missing;
    for (const auto& [feature, name] : names) {
        if ((writer.needs & feature) != 0 && (sine_table::cpu_features() & feature) == 0) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    return missing;
}

// One test for each writer of the build: a writer that this CPU cannot run
// is reported as skipped, with the reason, rather than passed over in
// silence by the tests above, which run every writer the CPU has.
class EachLineWriter : public testing::TestWithParam<std::size_t> {};

TEST_P(EachLineWriter, RunsOnThisCpu)
{
    const LineWriter& writer = sine_table_dump::line_writers()[GetParam()];
    if (!sine_table_dump::supported(writer)) {
        GTEST_SKIP() << "the " << writer.name << " line writer is not tested here: this CPU lacks "
                     << missing_features(writer);
    }
    const std::vector<float> entries = {0.0F, -0.0F, 1.0F, 0.5F, 1e-7F, 123456.789F};
    EXPECT_EQ(actual_lines(writer, 1000, entries), expected_lines(1000, entries)) << writer.name;
}

INSTANTIATE_TEST_SUITE_P(LineWriters, EachLineWriter,
                         testing::Range<std::size_t>(0, sine_table_dump::line_writers().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(sine_table_dump::line_writers()[info.param].name);
                         });

TEST(LineWriters, TheListAndItsNames)
{
    const auto writers = sine_table_dump::line_writers();
    ASSERT_FALSE(writers.empty());
    EXPECT_EQ(writers.back().name, "scalar");
    EXPECT_EQ(writers.back().needs, 0U);
    EXPECT_TRUE(sine_table_dump::supported(sine_table_dump::fastest_line_writer()));
    // The fastest is the first that this CPU supports.
    EXPECT_EQ(&sine_table_dump::fastest_line_writer(), supported_line_writers().front());
    for (const LineWriter& writer : writers) {
        EXPECT_EQ(sine_table_dump::line_writer_named(writer.name), &writer);
        // Every writer but the scalar one is a vectorised one's segments.
        EXPECT_EQ(writer.segments == nullptr, writer.name == "scalar") << writer.name;
    }
    EXPECT_EQ(sine_table_dump::line_writer_named("sse"), nullptr);
}

} // namespace
