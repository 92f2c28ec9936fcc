#include "sine_table_check/diagnose/slips.hpp"

#include "sine_table/sine.hpp"
#include "sine_table/table.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/measure/parallel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sine_table_check {

using sine_table::append;
using sine_table::escaped;

namespace {

// The angle set of sintab.bin's tables that is not angles: the nominal
// angles for the sweep, the sweep for the nominal angles.
AngleSet other_than(const AngleSet& angles)
{
    return angles == AngleSet::sweep ? AngleSet::nominal : AngleSet::sweep;
}

// Close is within 2^close_ulps_exponent = 4 ulps of binary32, or within the
// honest error, whichever is larger.
constexpr int close_ulps_exponent = 2;
// What honest arithmetic leaves in a table: sinf of an angle computed in
// float (up to about 1e-6 near 360 degrees, where the angle in radians has
// an ulp of 4.8e-7), a float polynomial, six decimals (5e-7). A slip moves
// the sine by far more than this nearly everywhere: a shift or the other
// angle set by 1.7e-5 times the cosine, or more.
constexpr double honest_error = 0x1p-18;
// The honest error that a reading of the bytes alone allows.
constexpr double reading_honest_error = 0x1p-11;
constexpr double nearly_all = 0.99;
constexpr double enough_finite = 0.5;
// A slip is named on no fewer finite entries: on a handful, some reading of
// the bytes comes close to some slip by chance.
constexpr std::size_t fewest_judged = 64;
constexpr std::size_t sample_size = 4096;
constexpr int most_shift = 16;
constexpr std::size_t most_header = 4096;

// How the file's bytes are read as entries: their format (the library's
// formats, those of them that the slips try, in the order they are tried)
// and byte order, after a header of some bytes.
using sine_table::Encoding;
constexpr std::array<Encoding, 6> slip_encodings = {Encoding::binary32, Encoding::binary64, Encoding::binary16,
                                                    Encoding::int16,    Encoding::int32,    Encoding::bfloat16};

struct Reading {
    Encoding format = Encoding::binary32;
    bool big_endian = false;
    std::size_t header = 0;
    // Entries interleaved with others: entry k is the file's entry k *
    // stride (after the header), and the rest are other values.
    std::size_t stride = 1;

    friend bool operator==(const Reading&, const Reading&) = default;
};

constexpr Reading as_read{};

constexpr std::size_t bytes_per_entry(Encoding format)
{
    return sine_table::bytes_of(format);
}

constexpr bool is_integer(Encoding format)
{
    return sine_table::format_of(format).integer;
}

// The key of a reading's format in the notes: fixed-point for the integers,
// none for binary32.
constexpr std::string_view key_of(Encoding format)
{
    return is_integer(format)             ? "fixed-point"
           : format == Encoding::binary32 ? ""
                                          : sine_table::format_of(format).spelling;
}

// Calls visit with a reader of entry k for the reading, compiled for its
// format and byte order: every entry of the slips' formats is a double
// exactly.
template <typename Visit>
auto with_reading(const Reading& reading, Visit visit)
{
    return sine_table::with_encoding(reading.format, [&](auto encoding) {
        constexpr Encoding format = decltype(encoding)::value;
        constexpr std::size_t size = sine_table::bytes_of(format);
        auto entry = [&reading](const TableBytes& bytes, std::size_t k, auto big_endian) {
            const unsigned char* at = bytes.data() + reading.header + k * reading.stride * size;
            return sine_table::value_of_bits<format>(sine_table::bits_at<format, decltype(big_endian)::value>(at));
        };
        if (reading.big_endian) {
            return visit([&](const TableBytes& bytes, std::size_t k) { return entry(bytes, k, std::true_type{}); });
        }
        return visit([&](const TableBytes& bytes, std::size_t k) { return entry(bytes, k, std::false_type{}); });
    });
}

double read_entry(const TableBytes& bytes, const Reading& reading, std::size_t k)
{
    return with_reading(reading, [&](auto read) { return read(bytes, k); });
}

// The function of the angle that the entries hold: the sine in degrees, the
// cosine, or the sine of the angle's value taken in another unit. Each is
// one entry of functions: how to compute it, its key and its words.
enum class Function { sine, cosine, sine_of_radians, sine_of_gradians, sine_of_turns };

struct FunctionSlip {
    Function function;
    // Radians per unit of the angle's value, for the sine of the value
    // taken in another unit; 0 for the functions of the angle in degrees.
    double radians_per_unit;
    const char* key;
    const char* words;
};

constexpr std::array<FunctionSlip, 5> functions = {{
    {Function::sine, 0, "", ""},
    {Function::cosine, 0, "cosine", "the entries are the cosines of their angles, not the sines"},
    {Function::sine_of_radians, 1, "radians",
     "the entries are the sines of their angles taken in radians, not degrees"},
    {Function::sine_of_gradians, std::numbers::pi / 200, "gradians",
     "the entries are the sines of their angles taken in gradians, not degrees"},
    {Function::sine_of_turns, 2 * std::numbers::pi, "turns",
     "the entries are the sines of their angles taken in turns, not degrees"},
}};

constexpr const FunctionSlip& function_slip(Function function)
{
    return functions[static_cast<std::size_t>(function)];
}

static_assert(std::all_of(functions.begin(), functions.end(),
                          [](const FunctionSlip& slip) { return &function_slip(slip.function) == &slip; }),
              "functions lists each function at its own index");

// What a slip says that entry k holds: function of angle k + shift of the
// angles, times scale, read from the file as reading; whole when the values
// are whole numbers, which are rounded to within 1 of that.
struct Slip {
    Reading reading{};
    AngleSet angles = AngleSet::sweep;
    Function function = Function::sine;
    int shift = 0;
    double scale = 1;
    // The angle the function takes, in degrees: the angle times factor,
    // plus offset. A factor near 1 is a wrong value of pi.
    double angle_factor = 1;
    double angle_offset = 0;
    bool whole = false;
    // Whether close allows the honest error too: off only to tell apart
    // candidate scales on an exact table (2^31 from 2^31 - 1).
    bool honest = true;
    // Added to the scaled values: (sin + 1) / 2 is scaled by 0.5 and offset
    // by 0.5.
    double value_offset = 0;
    // Whether close allows the larger honest error of a reading alone
    // (slips_that_explain).
    bool loose = false;
    // Whether the entries are in descending order of their angles: entry k
    // is for angle n - 1 - k of the n that the table holds.
    bool descending = false;
};

// The entries that the slip has a value and an angle for, first to end - 1.
struct Span {
    std::size_t first;
    std::size_t end;
};

Span entries_of(const Slip& slip, const TableBytes& bytes)
{
    const std::size_t held = bytes.size() > slip.reading.header ? bytes.size() - slip.reading.header : 0;
    const std::size_t read =
        std::min(held / (bytes_per_entry(slip.reading.format) * slip.reading.stride), angle_count(slip.angles));
    const auto shift = static_cast<std::size_t>(std::abs(slip.shift));
    if (read <= shift) {
        return {0, 0};
    }
    return slip.shift < 0 ? Span{shift, read} : Span{0, read - shift};
}

// The index among the angles of entry k that the slip says, where the
// table holds held entries.
std::size_t angle_index(const Slip& slip, std::size_t k, std::size_t held)
{
    const auto index = static_cast<std::size_t>(static_cast<long>(k) + slip.shift);
    return slip.descending ? held - 1 - index : index;
}

// The angle of entry k that the slip says.
Angle angle_for(const Slip& slip, std::size_t k, const TableBytes& bytes)
{
    return angle_of(slip.angles, angle_index(slip, k, entries_of(slip, bytes).end));
}

// Close is within 1 for whole numbers, else within 4 ulps of binary32 (one
// of binary16 or bfloat16, for their values), or within the honest error,
// scaled as the entries are.
Closeness closeness_of(const Slip& slip)
{
    const Encoding format = slip.reading.format;
    const double ulps = format == Encoding::binary16   ? 0x1p-10
                        : format == Encoding::bfloat16 ? 0x1p-7
                                                       : std::ldexp(0x1p-23, close_ulps_exponent);
    const double honest = slip.loose ? reading_honest_error : honest_error;
    return {format == Encoding::binary16 ? 0x1p-14 : 0x1p-126, ulps, slip.honest ? honest * std::fabs(slip.scale) : 0,
            slip.whole};
}

// The sampled entries: spread evenly over a span.
struct Sample {
    Span span;
    std::size_t most = sample_size;

    [[nodiscard]] std::size_t size() const
    {
        return std::min(most, span.end - span.first);
    }

    [[nodiscard]] std::size_t operator[](std::size_t j) const
    {
        return span.first + j * (span.end - span.first) / size();
    }
};

// At most this many entries are judged at once, and this many of the
// sample: enough for the sines' lanes, few enough that a wrong slip is
// given up after little work.
constexpr std::size_t batch_size = 256;
constexpr std::size_t sample_batch_size = 64;

// Entries of the table, count of them, and the angles that the slip says
// they are for: consecutive entries from first, at the angles of a
// progression, where contiguous; else entries k[j] at angles x[j] / unit of
// a turn.
struct Batch {
    std::size_t count = 0;
    bool contiguous = false;
    std::size_t first = 0;
    sine_table::Progression angles{};
    std::array<std::size_t, sample_batch_size> k{};
    std::array<double, sample_batch_size> x{};
};

// The sampled entries from sample[first] on, at most most of them (no more
// than a batch of the sample holds).
Batch batch_of(const Slip& slip, const Sample& sample, std::size_t first, std::size_t most)
{
    Batch batch;
    batch.count = std::min({most, sample_batch_size, sample.size() - first});
    sine_table::AnglesInOrder angles(slip.angles);
    for (std::size_t j = 0; j < batch.count; ++j) {
        batch.k[j] = sample[first + j];
        const std::size_t index = angle_index(slip, batch.k[j], sample.span.end);
        batch.x[j] = slip.descending ? angle_of(slip.angles, index).x : angles(index).x;
    }
    return batch;
}

// The entries from k on, below end, as many as a batch holds whose angles
// are one progression; in descending order, of a table that holds held
// entries, as many as a batch of the sample holds, each at its angle.
Batch batch_of(const Slip& slip, std::size_t k, std::size_t end, std::size_t held)
{
    Batch batch;
    if (slip.descending) {
        batch.count = std::min(sample_batch_size, end - k);
        for (std::size_t j = 0; j < batch.count; ++j) {
            batch.k[j] = k + j;
            batch.x[j] = angle_of(slip.angles, angle_index(slip, k + j, held)).x;
        }
        return batch;
    }
    batch.contiguous = true;
    batch.first = k;
    batch.angles = sine_table::progression_at(slip.angles, static_cast<std::size_t>(static_cast<long>(k) + slip.shift));
    batch.count = std::min({batch_size, end - k, batch.angles.count});
    return batch;
}

// The batch's entries as the slip reads them.
void read(const Slip& slip, const TableBytes& bytes, const Batch& batch, std::span<double, batch_size> values)
{
    with_reading(slip.reading, [&](auto read_entry) {
        for (std::size_t j = 0; j < batch.count; ++j) {
            values[j] = read_entry(bytes, batch.contiguous ? batch.first + j : batch.k[j]) - slip.value_offset;
        }
    });
}

// What the slip says entries hold, as the sine of a fraction of a turn:
// the function's angle in degrees, x * 360 / unit times the factor plus the
// offset, is 360 (x + add) / turn, with turn = unit / factor and add =
// offset * turn / 360; the cosine is the sine a quarter turn on; and the
// sine of x * 360 / unit taken in another unit is that of x / turn, with
// turn = 2 pi unit / (360 radians per unit). Only for the angle in degrees
// is the turn a whole number, and the reduction exact; for the others it
// is within some 1e-14, as near as the double arithmetic of the angle
// itself would be.
SineTarget target_of(const Slip& slip)
{
    const auto unit = static_cast<double>(sine_table::unit_of(slip.angles));
    auto scales_of = [](double turn) {
        return sine_table::detail::UnitScales{turn / 4, 4 / turn, 2 * std::numbers::pi / turn};
    };
    if (const double per_unit = function_slip(slip.function).radians_per_unit; per_unit != 0) {
        return {0, scales_of(2 * std::numbers::pi * unit / (360 * per_unit)), slip.scale};
    }
    const double turn = unit / slip.angle_factor;
    const double add = (slip.function == Function::cosine ? turn / 4 : 0) + slip.angle_offset * turn / 360;
    if (slip.angle_factor == 1 && slip.angle_offset == 0) {
        return {add, sine_table::detail::unit_scales(sine_table::unit_of(slip.angles)), slip.scale};
    }
    return {add, scales_of(turn), slip.scale};
}

// What the slip says entry k holds, at its angle, one entry at a time.
double expected(const Slip& slip, Angle angle)
{
    const SineTarget target = target_of(slip);
    return target.scale * sine_table::sine(angle.x + target.add, target.scales);
}

// The sine and the cosine of the function's own angle, unscaled.
std::pair<double, double> sine_and_cosine(const Slip& slip, Angle angle)
{
    const SineTarget target = target_of(slip);
    const double x = angle.x + target.add;
    return {sine_table::sine(x, target.scales), sine_table::sine(x + target.scales.quarter, target.scales)};
}

// The judgement of a batch of entries under the slip, the one that both
// the sample and the whole table's count are made of: how many are finite,
// and how many of those close to what the slip says they hold. For the
// functions of the angle in degrees, the sines are those of the quick
// verdicts, a few lanes at a time.
Tally judge(const Slip& slip, const TableBytes& bytes, const Batch& batch)
{
    std::array<double, batch_size> values;
    read(slip, bytes, batch, values);
    const Closeness closeness = closeness_of(slip);
    const VectorKernels& kernels = chosen_vector_kernels();
    const SineTarget target = target_of(slip);
    if (batch.contiguous) {
        return kernels.tally_along(batch.angles, values.data(), batch.count, target, closeness);
    }
    return kernels.tally_at(batch.x.data(), values.data(), batch.count, target, closeness);
}

// Whether the slip has fewer entries than a slip is named on: then none of
// it is looked at, neither judged nor estimated.
bool too_few(const Slip& slip, const TableBytes& bytes)
{
    const Span span = entries_of(slip, bytes);
    return span.end - span.first < fewest_judged;
}

// Whether the slip explains the sample of the table. A wrong slip is given
// up as soon as more than 1% of the sample is not close.
bool explains(const Slip& slip, const TableBytes& bytes)
{
    if (too_few(slip, bytes)) {
        return false;
    }
    const Sample sample{entries_of(slip, bytes)};
    const auto most_misses = static_cast<std::size_t>((1 - nearly_all) * static_cast<double>(sample.size()));
    Tally tally;
    // The first batch just one entry more than the misses allowed: a wrong
    // slip, which misses nearly every entry, is given up after it.
    for (std::size_t first = 0, most = most_misses + 1; first < sample.size(); most = sample_batch_size) {
        const Batch entries = batch_of(slip, sample, first, most);
        const Tally batch = judge(slip, bytes, entries);
        first += entries.count;
        tally.finite += batch.finite;
        tally.close += batch.close;
        if (tally.finite - tally.close > most_misses) {
            return false;
        }
    }
    return tally.finite >= fewest_judged &&
           static_cast<double>(tally.finite) >= enough_finite * static_cast<double>(sample.size()) &&
           static_cast<double>(tally.close) >= nearly_all * static_cast<double>(tally.finite);
}

using Count = Note::Count;

// On the whole table, the same judgement as on the sample, a batch at a
// time.
Count count_on_the_whole_table(const Slip& slip, const TableBytes& bytes)
{
    const Span span = entries_of(slip, bytes);
    const std::vector<std::size_t> parts = in_parallel(span.end - span.first, [&](std::size_t first, std::size_t end) {
        std::size_t count = 0;
        for (std::size_t k = span.first + first, batch = 0; k < span.first + end; k += batch) {
            const Batch entries = batch_of(slip, k, span.first + end, span.end);
            batch = entries.count;
            count += judge(slip, bytes, entries).close;
        }
        return count;
    });
    std::size_t close_entries = 0;
    for (const std::size_t part : parts) {
        close_entries += part;
    }
    return {close_entries, span.end - span.first};
}

// The slip of a table of scaled values read as the slip reads them, where
// one explains it. Its scale is estimated from a part of the sample: the
// median of entry / value where the value is at least 1/2; and whether the
// values are whole numbers. None where there are too few such entries, or
// the scale is 0, 1 or -1: the slip itself, or negated.
std::optional<Slip> scaled(Slip slip, const TableBytes& bytes)
{
    if (too_few(slip, bytes)) {
        return std::nullopt;
    }
    // Where the values as they are, or negated, explain the table, a scale
    // estimated a hair off 1 is only their honest error.
    for (const double unit : {1.0, -1.0}) {
        slip.scale = unit;
        if (!is_integer(slip.reading.format) && explains(slip, bytes)) {
            return std::nullopt;
        }
    }
    slip.scale = 1;
    constexpr std::size_t enough = 512;
    std::vector<double> ratios;
    bool whole = true;
    const Sample sample{entries_of(slip, bytes)};
    for (std::size_t j = 0; j < sample.size(); ++j) {
        const std::size_t k = sample[j];
        const double value = read_entry(bytes, slip.reading, k);
        if (std::isfinite(value)) {
            const double sine = expected(slip, angle_for(slip, k, bytes));
            whole = whole && value == std::nearbyint(value);
            if (std::fabs(sine) >= 0.5) {
                ratios.push_back(value / sine);
            }
        }
        if (ratios.size() == enough) {
            break;
        }
    }
    constexpr std::size_t fewest = 16;
    if (ratios.size() < fewest) {
        return std::nullopt;
    }
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    const double scale = ratios[ratios.size() / 2];
    // Scales that makers use, from 1/1000 (sines in thousandths) to 2^40;
    // beyond them, values far below the ulps of binary32 would pass.
    constexpr double least_scale = 1e-3;
    constexpr double most_scale = 0x1p40;
    if (!std::isfinite(scale) || std::fabs(scale) < least_scale || std::fabs(scale) > most_scale) {
        return std::nullopt;
    }
    // Whole numbers that are large: a scale of 1.5, say, gives whole
    // numbers only by chance.
    slip.whole = (whole && std::fabs(scale) >= 16) || is_integer(slip.reading.format);

    // The scale a maker chose is a round number: tried first, the simplest
    // first, then the estimate itself, which names an amplitude a little
    // off 1 (1.001, 0.9999).
    const double magnitude = std::fabs(scale);
    const double sign = scale < 0 ? -1 : 1;
    const double power_of_ten = std::pow(10.0, std::round(std::log10(magnitude)));
    const double power_of_two = std::exp2(std::round(std::log2(magnitude)));
    // Exactly first, so that an exact table names its exact scale.
    for (const bool honest : {false, true}) {
        slip.honest = honest;
        for (const double candidate :
             {power_of_ten, power_of_two, power_of_two - 1, std::round(magnitude), magnitude}) {
            if (candidate != 0 && candidate != 1) {
                slip.scale = sign * candidate;
                if (explains(slip, bytes)) {
                    slip.honest = true;
                    return slip;
                }
            }
        }
    }
    return std::nullopt;
}

// Round numbers near x first, of 1 to 6 significant digits, then x itself.
std::vector<double> round_near(double x)
{
    std::vector<double> candidates;
    for (int digits = 1; digits <= 6; ++digits) {
        char text[32];
        (void)std::snprintf(text, sizeof text, "%.*g", digits, x);
        candidates.push_back(std::strtod(text, nullptr));
    }
    candidates.push_back(x);
    return candidates;
}

// The slip of a table of floating-point values scaled and offset, (sin +
// 1) / 2 say, read as the slip reads them, where one explains it: the scale
// and the offset fitted by least squares to the sines on part of the
// sample, then tried as round numbers near them. None for integers (their
// offset is another layout's), nor where the values as they are explain
// the table or the offset is nought.
std::optional<Slip> offset_scaled(Slip slip, const TableBytes& bytes)
{
    if (too_few(slip, bytes) || is_integer(slip.reading.format) || explains(slip, bytes)) {
        return std::nullopt;
    }
    constexpr std::size_t enough = 512;
    double sum_s = 0;
    double sum_v = 0;
    double sum_ss = 0;
    double sum_sv = 0;
    std::size_t used = 0;
    const Sample sample{entries_of(slip, bytes)};
    for (std::size_t j = 0; j < sample.size() && used < enough; ++j) {
        const std::size_t k = sample[j];
        const double value = read_entry(bytes, slip.reading, k);
        if (std::isfinite(value)) {
            const double sine = expected(slip, angle_for(slip, k, bytes));
            sum_s += sine;
            sum_v += value;
            sum_ss += sine * sine;
            sum_sv += sine * value;
            ++used;
        }
    }
    constexpr std::size_t fewest = 16;
    const auto n = static_cast<double>(used);
    const double spread = n * sum_ss - sum_s * sum_s;
    if (used < fewest || !(spread > 0)) {
        return std::nullopt;
    }
    const double scale = (n * sum_sv - sum_s * sum_v) / spread;
    const double offset = (sum_v - scale * sum_s) / n;
    // The offset must be more than the honest error could make of nought.
    constexpr double least_scale = 1e-3;
    if (!std::isfinite(scale) || !std::isfinite(offset) || std::fabs(scale) < least_scale ||
        std::fabs(offset) <= 16 * honest_error * std::fabs(scale)) {
        return std::nullopt;
    }
    // The fit itself explains a table that is so, to its honest error: else
    // nothing near it does, and no round number is tried.
    slip.scale = scale;
    slip.value_offset = offset;
    if (!explains(slip, bytes)) {
        return std::nullopt;
    }
    for (const double candidate_offset : round_near(offset)) {
        for (const double candidate_scale : round_near(scale)) {
            if (candidate_scale != 0 && candidate_offset != 0) {
                slip.scale = candidate_scale;
                slip.value_offset = candidate_offset;
                if (explains(slip, bytes)) {
                    return slip;
                }
            }
        }
    }
    return std::nullopt;
}

// The slip of a table whose angles were offset, or multiplied by a factor
// near 1 (a wrong pi), where one explains it: both estimated from the
// sample's phase, (entry - sin a) / cos a where the cosine is at least 1/2,
// the offset as its median, the factor by least squares against the angle.
// None where the values as they are explain the table.
std::optional<Slip> angled(Slip slip, const TableBytes& bytes)
{
    if (too_few(slip, bytes) || is_integer(slip.reading.format) || explains(slip, bytes)) {
        return std::nullopt;
    }
    constexpr std::size_t enough = 1024;
    std::vector<double> phases;
    double moment = 0;
    double spread = 0;
    const Sample sample{entries_of(slip, bytes)};
    for (std::size_t j = 0; j < sample.size() && phases.size() < enough; ++j) {
        const std::size_t k = sample[j];
        const double value = read_entry(bytes, slip.reading, k);
        const Angle angle = angle_for(slip, k, bytes);
        const auto [sine, cosine] = sine_and_cosine(slip, angle);
        if (std::isfinite(value) && std::fabs(cosine) >= 0.5) {
            const double phase = (value - sine) / cosine;
            const double radians = degrees_of(angle) * std::numbers::pi / 180;
            phases.push_back(phase);
            moment += phase * radians;
            spread += radians * radians;
        }
    }
    constexpr std::size_t fewest = 16;
    if (phases.size() < fewest || spread == 0) {
        return std::nullopt;
    }
    std::nth_element(phases.begin(), phases.begin() + static_cast<std::ptrdiff_t>(phases.size() / 2), phases.end());
    const double offset = phases[phases.size() / 2] * 180 / std::numbers::pi;
    const double pi = std::numbers::pi * (1 + moment / spread);
    // A wrong pi, from the value a maker wrote (3.1416, 22/7).
    for (const double candidate : round_near(pi)) {
        if (std::isfinite(candidate) && candidate > 0 && candidate != std::numbers::pi) {
            slip.angle_factor = candidate / std::numbers::pi;
            if (explains(slip, bytes)) {
                return slip;
            }
        }
    }
    slip.angle_factor = 1;
    for (const double candidate : round_near(offset)) {
        if (std::isfinite(candidate) && candidate != 0) {
            slip.angle_offset = candidate;
            if (explains(slip, bytes)) {
                return slip;
            }
        }
    }
    return std::nullopt;
}

// The headers of 1 to 4096 bytes after which the file reads as binary32
// sines, in either byte order, for either angle set: each tried first on 64
// entries, whose sines are computed once for all headers, and then on the
// whole sample.
std::vector<Slip> headed(AngleSet base, const TableBytes& bytes)
{
    constexpr std::size_t quick = 64;
    constexpr std::size_t quick_misses = 4;
    std::vector<Slip> found;
    if (bytes.size() < 2 * quick * sine_table::entry_size) {
        return found;
    }
    const std::size_t most = std::min(most_header, bytes.size() / 2);
    const AngleSet other = other_than(base);
    for (const AngleSet angles : {base, other}) {
        const Slip plain{as_read, angles};
        const Span span{0, std::min(angle_count(angles), (bytes.size() - most) / sine_table::entry_size)};
        const Sample sample{span, quick};
        std::array<double, quick> sines{};
        for (std::size_t j = 0; j < sample.size(); ++j) {
            sines[j] = expected(plain, angle_for(plain, sample[j], bytes));
        }
        // Every header's reading is binary32, as the file as read is.
        const Closeness closeness = closeness_of(plain);
        for (const bool big_endian : {false, true}) {
            for (std::size_t header = 1; header <= most; ++header) {
                const Slip slip{{Encoding::binary32, big_endian, header}, angles};
                std::size_t misses = 0;
                for (std::size_t j = 0; j < sample.size() && misses <= quick_misses; ++j) {
                    const double value = read_entry(bytes, slip.reading, sample[j]);
                    misses += std::isfinite(value) && close(value, sines[j], closeness) ? 0 : 1;
                }
                if (misses <= quick_misses && explains(slip, bytes)) {
                    found.push_back(slip);
                }
            }
        }
    }
    return found;
}

// Every reading of the bytes that the slips try, but headers, which are
// found apart.
std::vector<Reading> readings()
{
    std::vector<Reading> all;
    for (const Encoding format : slip_encodings) {
        for (const bool big_endian : {false, true}) {
            all.push_back({format, big_endian, 0});
        }
    }
    return all;
}

// The slips of the values that combine with a reading: the other angle set
// (for any reading but the file as read), a shift, cosines, other angle
// units, negated and scaled entries, for either angle set. Integers are
// always scaled; they are tried only so.
// The slips of the values that explain the table read as reading, for
// either angle set.
std::vector<Slip> slips_of_reading(const Reading& reading, AngleSet base, const TableBytes& bytes)
{
    const AngleSet other = other_than(base);
    std::vector<Slip> found;
    for (const AngleSet angles : {base, other}) {
        if (const auto slip = scaled({reading, angles}, bytes)) {
            found.push_back(*slip);
        } else if (const auto offset = offset_scaled({reading, angles}, bytes)) {
            found.push_back(*offset);
        }
        if (is_integer(reading.format)) {
            continue;
        }
        std::vector<Slip> tried;
        // The reading alone (headers were found so), and the file as read
        // for the other angles.
        const bool plain = reading == as_read ? angles == other : reading.header == 0;
        if (plain) {
            tried.push_back({reading, angles});
        }
        for (int shift = -most_shift; shift <= most_shift; ++shift) {
            if (shift != 0) {
                tried.push_back({reading, angles, Function::sine, shift});
            }
        }
        // The functions, as they are and negated; the sine negated, and of
        // the angle doubled or halved.
        for (const FunctionSlip& function : functions) {
            if (function.function != Function::sine) {
                tried.push_back({reading, angles, function.function});
                tried.push_back({reading, angles, function.function, 0, -1});
            }
        }
        tried.push_back({reading, angles, Function::sine, 0, -1});
        for (const double factor : {2.0, 0.5}) {
            Slip slip{reading, angles};
            slip.angle_factor = factor;
            tried.push_back(slip);
        }
        Slip descending{reading, angles};
        descending.descending = true;
        tried.push_back(descending);
        for (const Slip& slip : tried) {
            if (explains(slip, bytes)) {
                found.push_back(slip);
            }
        }
    }
    return found;
}

// Whether the entries in the header of a slip that has one are the sines of
// the angles before the slip's first, the angles of the set's first step
// going back: -0.001, -0.002, ... degrees. A header of zeros is not.
bool sines_before(const Slip& slip, const TableBytes& bytes)
{
    const std::size_t size = bytes_per_entry(slip.reading.format);
    const std::size_t before = slip.reading.header / size;
    if (before == 0 || is_integer(slip.reading.format)) {
        return false;
    }
    const Reading header_reading{slip.reading.format, slip.reading.big_endian, 0};
    const Angle first = angle_of(slip.angles, 0);
    const Angle step = angle_of(slip.angles, 1);
    const Closeness closeness = closeness_of(slip);
    for (std::size_t j = 0; j < before; ++j) {
        const double back = static_cast<double>(before - j);
        const double sine = expected(slip, {first.x - back * (step.x - first.x), first.unit});
        if (!close(read_entry(bytes, header_reading, j), sine, closeness)) {
            return false;
        }
    }
    return true;
}

std::vector<Slip> slips_that_explain(AngleSet base, const TableBytes& bytes)
{
    const AngleSet other = other_than(base);
    std::vector<Slip> found = headed(base, bytes);
    std::vector<Reading> all = readings();
    for (const Slip& slip : found) {
        all.push_back(slip.reading);
    }
    // Each reading on a thread of its own, where there are threads to spare;
    // what each finds is taken in the readings' order.
    const auto found_by_reading = in_parallel(
        all.size(), [&](std::size_t first, std::size_t /*end*/) { return slips_of_reading(all[first], base, bytes); },
        1);
    for (const std::vector<Slip>& by_reading : found_by_reading) {
        found.insert(found.end(), by_reading.begin(), by_reading.end());
    }
    // An offset of whole steps is a shift, and a header of whole entries: an
    // offset or a factor on the angles is looked for only where nothing else
    // explains the table.
    for (const Reading& reading : all) {
        for (const AngleSet angles : {base, other}) {
            if (found.empty()) {
                if (const auto slip = angled({reading, angles}, bytes)) {
                    found.push_back(*slip);
                }
            }
        }
    }
    // Where the reading explains the table with no shift, its shifts do
    // too only because its format is coarse (bfloat16's values of
    // neighbouring angles are an ulp apart or less): they say nothing more.
    std::erase_if(found, [&](const Slip& slip) {
        return slip.shift != 0 && std::any_of(found.begin(), found.end(), [&](const Slip& unshifted) {
                   return unshifted.shift == 0 && unshifted.reading == slip.reading &&
                          unshifted.angles == slip.angles && unshifted.function == slip.function &&
                          unshifted.scale == slip.scale && unshifted.angle_factor == slip.angle_factor &&
                          unshifted.angle_offset == slip.angle_offset;
               });
    });
    // A header of whole entries also reads as entries shifted towards the
    // start. Where the header's entries are the sines of the angles before
    // the first (a sweep started at -0.003 degrees), the shift is what the
    // maker did; else the header.
    auto same_but_for_the_header = [&](const Slip& shift, const Slip& with_header) {
        return shift.shift < 0 && shift.reading.header == 0 &&
               with_header.reading.header ==
                   static_cast<std::size_t>(-shift.shift) * bytes_per_entry(shift.reading.format) &&
               with_header.reading.format == shift.reading.format &&
               with_header.reading.big_endian == shift.reading.big_endian && with_header.angles == shift.angles;
    };
    std::erase_if(found, [&](const Slip& slip) {
        return std::any_of(found.begin(), found.end(), [&](const Slip& other) {
            return (same_but_for_the_header(slip, other) && !sines_before(other, bytes)) ||
                   (same_but_for_the_header(other, slip) && sines_before(slip, bytes));
        });
    });
    // Pairs of a sine and a cosine: every other entry the sine, each one
    // followed by its angle's cosine.
    if (found.empty()) {
        for (const bool big_endian : {false, true}) {
            const Slip sines{{Encoding::binary32, big_endian, 0, 2}, base};
            const Slip cosines{{Encoding::binary32, big_endian, sine_table::entry_size, 2}, base, Function::cosine};
            if (explains(sines, bytes) && explains(cosines, bytes)) {
                found.push_back(sines);
                break;
            }
        }
    }
    // Read in another byte order or format, a table's bytes are no sines at
    // all: where nothing else explains the table, such a reading alone may
    // allow the larger honest error of a maker's float polynomial (1.6e-4
    // for a Taylor polynomial of degree 7) and still name no slip by chance.
    // It cannot tell the shifts of such values apart (neighbouring sines are
    // 1.7e-5 apart or less), so it is tried alone, and last.
    if (found.empty()) {
        for (const Reading& reading : readings()) {
            Slip slip{reading, base};
            slip.loose = true;
            if (slip.reading != as_read && !is_integer(reading.format) && explains(slip, bytes)) {
                found.push_back(slip);
                break;
            }
        }
    }
    return found;
}

std::string scale_text(double scale)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, scale == std::nearbyint(scale) ? "%.0f" : "%.6g", scale);
    return text;
}

// Q15 or Q31 for a scale of 2^15 or 2^31, or one less.
std::optional<int> q_format(double scale)
{
    for (const int bits : {15, 31}) {
        const double power = std::exp2(bits);
        if (scale == power || scale == power - 1) {
            return bits;
        }
    }
    return std::nullopt;
}

// One part of what a slip is: its key, and its words in the note.
struct Part {
    std::string key;
    std::string words;
};

// What the slip did to the values, then to the bytes, each in its own
// words; and what was found of it.
std::vector<Part> parts_of(const Slip& slip, Note& note)
{
    std::vector<Part> parts;
    const Reading& reading = slip.reading;
    // Another function negated is said with it: the negated cosines.
    const bool negated_function = !is_integer(reading.format) && slip.scale == -1 && slip.function != Function::sine;
    if (slip.function != Function::sine) {
        const FunctionSlip& function = function_slip(slip.function);
        if (!negated_function) {
            parts.push_back({function.key, function.words});
        } else if (slip.function == Function::cosine) {
            parts.push_back({std::string("negated+") + function.key,
                             "the entries are the negated cosines of their angles, not the sines"});
        } else {
            parts.push_back({std::string("negated+") + function.key, std::string(function.words) + ", negated"});
        }
    }
    if (slip.descending) {
        parts.push_back({"descending", "the entries are in descending order: the last is for the first angle"});
    }
    if (reading.stride == 2) {
        parts.push_back({"interleaved", "the entries are interleaved with the cosines: each sine is followed by "
                                        "the cosine of its angle"});
    }
    if (slip.angle_factor == 2 || slip.angle_factor == 0.5) {
        const bool doubled = slip.angle_factor == 2;
        parts.push_back({doubled ? "doubled" : "halved",
                         std::string("the entries are the sines of their angles ") + (doubled ? "doubled" : "halved")});
        note.parameters.push_back({"angle_factor", slip.angle_factor});
    } else if (slip.angle_factor != 1) {
        const double pi = slip.angle_factor * std::numbers::pi;
        std::string words;
        append(words, "the entries are the sines of their angles as if pi were %.5g", pi);
        parts.push_back({"pi", words});
        note.parameters.push_back({"pi", pi});
    }
    if (slip.angle_offset != 0) {
        std::string words;
        append(words, "the entries are the sines of their angles offset by %+.6g degrees", slip.angle_offset);
        parts.push_back({"offset", words});
        note.parameters.push_back({"offset_degrees", slip.angle_offset});
    }
    if (slip.shift != 0) {
        const int n = std::abs(slip.shift);
        const char* entries = n == 1 ? "entry" : "entries";
        std::string words;
        append(
            words,
            "the entries are shifted by %+d %s: entry k holds the sine of angle k %c %d, so each sine comes %d %s %s",
            slip.shift, entries, slip.shift > 0 ? '+' : '-', n, n, entries, slip.shift > 0 ? "early" : "late");
        parts.push_back({"shift", words});
        note.parameters.push_back({"shift", static_cast<long long>(slip.shift)});
    }
    if (!is_integer(reading.format) && slip.scale == -1 && !negated_function) {
        parts.push_back({"negated", "the entries are negated: each is minus the sine of its angle"});
    } else if (!is_integer(reading.format) && (slip.scale != 1 || slip.value_offset != 0) && !negated_function) {
        std::string words = "the entries are the sines scaled by " + scale_text(slip.scale);
        note.parameters.push_back({"scale", slip.scale});
        if (slip.value_offset != 0) {
            append(words, " and offset by %+.6g", slip.value_offset);
            note.parameters.push_back({"offset", slip.value_offset});
        }
        parts.push_back({slip.value_offset != 0 ? "scaled+offset" : "scaled", words});
    }
    const char* order = reading.big_endian ? "big-endian" : "little-endian";
    if (reading.header != 0) {
        std::string words;
        append(words, "the entries start after a header of %zu bytes", reading.header);
        parts.push_back({"header", words});
        note.parameters.push_back({"header_bytes", static_cast<long long>(reading.header)});
    }
    const sine_table::Format& format = sine_table::format_of(reading.format);
    const std::string key(key_of(reading.format));
    const std::string name(format.words);
    if (format.integer) {
        std::string words;
        append(words, "the file holds %s %s, the sines", order, name.c_str());
        note.parameters.push_back({"byte_order", std::string(order)});
        note.parameters.push_back({"bits", static_cast<long long>(8 * format.bytes)});
        if (const auto q = q_format(std::fabs(slip.scale))) {
            append(words, " in Q%d fixed point", *q);
            note.parameters.push_back({"q", static_cast<long long>(*q)});
        }
        append(words, " scaled by %s", scale_text(slip.scale).c_str());
        note.parameters.push_back({"scale", slip.scale});
        parts.push_back({key, words});
    } else if (reading.format != Encoding::binary32) {
        std::string words;
        append(words, "the file holds %s%s values, %zu bytes an entry", reading.big_endian ? "big-endian " : "",
               name.c_str(), format.bytes);
        parts.push_back({key, words});
        note.parameters.push_back({"byte_order", std::string(order)});
        note.parameters.push_back({"bytes", static_cast<long long>(format.bytes)});
        if (reading.big_endian) {
            parts.push_back({"big-endian", ""});
        }
    } else if (reading.big_endian) {
        parts.push_back({"big-endian", "each entry's 4 bytes are in big-endian order, most significant first"});
        note.parameters.push_back({"byte_order", std::string(order)});
    }
    return parts;
}

// The layout that reads the table as the slip says it is, where the slip
// is one of the reading alone (a byte order, a format, a header, the other
// angles): none where the values themselves are other than the sines.
std::optional<sine_table::Layout> reading_of(const Slip& slip)
{
    const Reading& reading = slip.reading;
    const bool integer = is_integer(reading.format);
    if (slip.function != Function::sine || slip.shift != 0 || slip.angle_factor != 1 || slip.angle_offset != 0 ||
        slip.value_offset != 0 || slip.descending || reading.stride != 1 || (!integer && slip.scale != 1) ||
        (integer && !(slip.scale > 0))) {
        return std::nullopt;
    }
    sine_table::Layout layout{
        slip.angles,   &sine_table::format_of(reading.format), integer ? slip.scale : 1, 0, reading.big_endian,
        reading.header};
    return layout;
}

Note note(const Slip& slip, AngleSet base, Count count)
{
    Note note;
    note.count = count;
    const std::vector<Part> parts = parts_of(slip, note);
    const bool other_angles = slip.angles != base;
    std::string words;
    for (const Part& part : parts) {
        note.key += (note.key.empty() ? "" : "+") + part.key;
        if (!part.words.empty()) {
            words += (words.empty() ? "" : ", and ") + part.words;
        }
    }
    if (other_angles) {
        note.parameters.push_back({"angles", sine_table::angles_spelling(slip.angles)});
    }
    std::string& text = note.text;
    text = "note: ";
    if (parts.empty()) {
        note.key = other_angles ? sine_table::angles_spelling(slip.angles) : "sine";
        text += !other_angles             ? "the entries are the sines of their angles"
                : base == AngleSet::sweep ? "the entries are for the nominal angles k * 0.001, not the sweep's"
                                          : "the entries are for the angles of the sweep, not the nominal ones";
    } else {
        text += words;
        if (other_angles) {
            note.key += "+" + sine_table::angles_spelling(slip.angles);
            text += base == AngleSet::sweep ? ", for the nominal angles k * 0.001" : ", for the angles of the sweep";
        }
    }
    append(text, " (%zu of %zu entries)", count.close, count.of);
    note.reading = reading_of(slip);
    // The option reads the table right only where the other angles are all
    // that is wrong with it.
    if (other_angles && parts.empty()) {
        text += base == AngleSet::sweep ? ": try --angles=nominal" : ": try --angles=sweep";
    }
    return note;
}

// Whether the file begins as text does: printable ASCII and line breaks
// only, with a line ended, where a table of binary values begins with bytes
// of every kind (the sine of 0 alone is four zero bytes).
bool is_text(const TableBytes& bytes)
{
    constexpr std::size_t looked_at = 4096;
    const TableBytes start = bytes.first(std::min(looked_at, bytes.size()));
    const bool printable = std::all_of(start.begin(), start.end(), [](unsigned char byte) {
        return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\r' || byte == '\t';
    });
    // A line ended, or one longer than all that is looked at (JSON written
    // on one line, say).
    return !start.empty() && printable &&
           (std::find(start.begin(), start.end(), '\n') != start.end() || start.size() == looked_at);
}

Note text_note(const TableBytes& bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), '\n');
    std::string first_line(bytes.begin(), end);
    if (!first_line.empty() && first_line.back() == '\r') {
        first_line.pop_back();
    }
    // A long line by its start alone, which says what the text is.
    constexpr std::size_t shown = 60;
    constexpr std::size_t start = 40;
    Note note{"text", {{"first_line", escaped(first_line)}}, "", std::nullopt, {}, std::nullopt, std::nullopt};
    note.text = "note: the file holds text, not binary32 values; its first line ";
    if (first_line.size() <= shown) {
        note.text += "is \"" + escaped(first_line) + "\"";
    } else {
        note.text += "begins \"" + escaped(first_line.substr(0, start)) + "\"";
    }
    return note;
}

// The compressed files' formats, by their magic bytes, and the command that
// undoes each.
struct Compression {
    const char* name;
    std::string_view magic;
    const char* command;
};

constexpr std::array<Compression, 4> compressions = {{
    {"gzip", "\x1f\x8b", "gunzip"},
    {"xz",
     std::string_view("\xfd"
                      "7zXZ\0",
                      6),
     "unxz"},
    {"zstd", "\x28\xb5\x2f\xfd", "unzstd"},
    {"bzip2", "BZh", "bunzip2"},
}};

// The note of a compressed file, where the file is one.
std::optional<Note> compressed_note(const TableBytes& bytes)
{
    for (const Compression& compression : compressions) {
        if (bytes.size() >= compression.magic.size() &&
            std::equal(compression.magic.begin(), compression.magic.end(), bytes.begin(),
                       [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
            Note note{"compressed",
                      {{"compression", std::string(compression.name)}, {"command", std::string(compression.command)}},
                      "",
                      std::nullopt,
                      {},
                      std::nullopt,
                      std::nullopt};
            note.text = std::string("note: the file is ") + compression.name + "-compressed: decompress it first (" +
                        compression.command + ")";
            return note;
        }
    }
    return std::nullopt;
}

} // namespace

std::size_t slip_bytes(AngleSet angles)
{
    return angle_count(angles) * bytes_per_entry(Encoding::binary64) + most_header;
}

std::vector<Note> slip_notes(const TableBytes& bytes, AngleSet angles)
{
    std::vector<Note> notes;
    if (const auto compressed = compressed_note(bytes)) {
        notes.push_back(*compressed);
        return notes;
    }
    if (is_text(bytes)) {
        notes.push_back(text_note(bytes));
        return notes;
    }
    if (explains(Slip{as_read, angles}, bytes)) {
        return notes;
    }
    for (const Slip& slip : slips_that_explain(angles, bytes)) {
        notes.push_back(note(slip, angles, count_on_the_whole_table(slip, bytes)));
    }
    return notes;
}

} // namespace sine_table_check
