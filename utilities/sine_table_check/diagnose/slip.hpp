// What a slip is, how the file's bytes are read under it, and how a table
// is judged against it, for the search of the slips (slip_search.cpp) and
// the words of their notes (slips.cpp): the parts of the slips that the
// rule of slips.hpp's header is made of. The judging is in slip.cpp.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_SLIP_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_SLIP_HPP

#include "sine_table/entries.hpp"
#include "sine_table/formats.hpp"
#include "sine_table_check/diagnose/explains.hpp"
#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/diagnose/slips.hpp"
#include "sine_table_check/measure/closeness.hpp"
#include "sine_table_check/measure/quick_verdicts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace sine_table_check::slip {

// The angle set of sintab.bin's tables that is not angles: the nominal
// angles for the sweep, the sweep for the nominal angles.
inline AngleSet other_than(const AngleSet& angles)
{
    return angles == AngleSet::sweep ? AngleSet::nominal : AngleSet::sweep;
}

// The honest error that a reading of the bytes alone allows (the rest of
// the rule's figures: explains.hpp).
constexpr double reading_honest_error = 0x1p-11;
constexpr int most_shift = 16;
constexpr std::size_t most_header = 4096;

// How the file's bytes are read as entries: a layout (its angles, format,
// byte order and header; an integer's scale), and what no table's own
// layout has: every stride-th entry only, the rest being other values
// interleaved with them, and the angles in descending order, entry k for
// angle n - 1 - k of the n that the table holds. The formats that the
// slips try are the library's, those of them spelled here, in the order
// they are tried.
constexpr std::array<std::string_view, 6> slip_formats = {"binary32", "binary64", "binary16",
                                                          "int16",    "int32",    "bfloat16"};

struct Reading {
    sine_table::Layout layout;
    std::size_t stride = 1;
    bool descending = false;

    friend bool operator==(const Reading&, const Reading&) = default;
};

// The bytes read as the table is checked: sintab.bin's layout, for angles.
inline Reading as_read(AngleSet angles)
{
    return {sine_table::Layout{angles}};
}

// A reading of the format (spelled so) and byte order, after a header.
inline Reading format_reading(AngleSet angles, std::string_view format, bool big_endian, std::size_t header = 0,
                              std::size_t stride = 1)
{
    return {{angles, sine_table::format_named(format), 1, 0, big_endian, header}, stride};
}

inline const sine_table::Format& format_of(const Reading& reading)
{
    return *reading.layout.format;
}

// The key of a reading's format in the notes: fixed-point for the integers,
// none for binary32.
inline std::string_view key_of(const sine_table::Format& format)
{
    return format.integer ? "fixed-point" : &format == &sine_table::binary32_format ? "" : format.spelling;
}

// The entries of the file's bytes (from its first) as the reading reads
// them.
inline sine_table::Entries entries_read(const Reading& reading, const TableBytes& bytes)
{
    return {reading.layout, sine_table::after_header(reading.layout, bytes), reading.stride};
}

// The function of the angle that the entries hold: the sine in degrees, the
// cosine, or the sine of the angle's value taken in another unit. Each is
// one entry of functions: how to compute it, and its key.
enum class Function { sine, cosine, sine_of_radians, sine_of_gradians, sine_of_turns };

struct FunctionSlip {
    Function function;
    // Radians per unit of the angle's value, for the sine of the value
    // taken in another unit; 0 for the functions of the angle in degrees.
    double radians_per_unit;
    const char* key;
};

constexpr std::array<FunctionSlip, 5> functions = {{
    {Function::sine, 0, ""},
    {Function::cosine, 0, "cosine"},
    {Function::sine_of_radians, 1, "radians"},
    {Function::sine_of_gradians, std::numbers::pi / 200, "gradians"},
    {Function::sine_of_turns, 2 * std::numbers::pi, "turns"},
}};

constexpr const FunctionSlip& function_slip(Function function)
{
    return functions[static_cast<std::size_t>(function)];
}

static_assert(std::all_of(functions.begin(), functions.end(),
                          [](const FunctionSlip& slip) { return &function_slip(slip.function) == &slip; }),
              "functions lists each function at its own index");

// How an integer table's maker rounded the scaled sine: to nearest, as the
// layout says; toward zero (a cast in C, Python's int()), the offset added
// after; or down (a cast of a value that the offset made positive, floor).
enum class Rounding { nearest, toward_zero, down };

// What a slip says that entry k holds: function of angle k + shift of the
// angles, times the scale, read from the file as reading; whole when the
// values are whole numbers, which are rounded to within 1 of that. An
// integer reading's scale is its layout's, and the slip's own is its sign.
struct Slip {
    Reading reading{};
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
    // Of an integer reading: how the scaled sines were rounded, and whether
    // those past the format's range wrapped around to its other end (128
    // stored in int8 as -128) instead of saturating.
    Rounding rounding = Rounding::nearest;
    bool wrapped = false;
};

inline const AngleSet& angles_of(const Slip& slip)
{
    return slip.reading.layout.angles;
}

// What the values are scaled by: the slip's scale, times the layout's.
inline double scale_of(const Slip& slip)
{
    return slip.scale * slip.reading.layout.scale;
}

// Whether the slip is one of the reading alone (a byte order, a format, a
// header, the other angles), whose layout then reads the table right: the
// values themselves are the sines, or an integer's scaled.
inline bool is_reading_alone(const Slip& slip)
{
    return slip.function == Function::sine && slip.shift == 0 && slip.scale == 1 && slip.angle_factor == 1 &&
           slip.angle_offset == 0 && slip.value_offset == 0 && !slip.reading.descending && slip.reading.stride == 1 &&
           slip.rounding == Rounding::nearest && !slip.wrapped;
}

// The entries that the slip has a value and an angle for, first to end - 1.
struct Span {
    std::size_t first;
    std::size_t end;
};

inline Span entries_of(const Slip& slip, const TableBytes& bytes)
{
    const std::size_t read = entries_read(slip.reading, bytes).count();
    const auto shift = static_cast<std::size_t>(std::abs(slip.shift));
    if (read <= shift) {
        return {0, 0};
    }
    return slip.shift < 0 ? Span{shift, read} : Span{0, read - shift};
}

// The index among the angles of entry k that the slip says, where the
// table holds held entries.
inline std::size_t angle_index(const Slip& slip, std::size_t k, std::size_t held)
{
    const auto index = static_cast<std::size_t>(static_cast<long>(k) + slip.shift);
    return slip.reading.descending ? held - 1 - index : index;
}

// The angle of entry k that the slip says, where it has an angle for held
// entries (entries_of(slip, bytes).end).
inline Angle angle_for(const Slip& slip, std::size_t k, std::size_t held)
{
    return angle_of(angles_of(slip), angle_index(slip, k, held));
}

// What close is for the slip's entries, by the rule of slips.hpp (one ulp
// of binary16 or bfloat16 for their values), scaled as the entries are.
inline Closeness closeness_of(const Slip& slip)
{
    const sine_table::Format& format = format_of(slip.reading);
    // Of a format coarser than binary32, one of its ulps, and its least
    // normal number's: 2^-10 and 2^-14 for binary16.
    const double ulps = std::ldexp(0x1p-23, close_ulps_exponent);
    const double least_power = 0x1p-126;
    const double honest = slip.loose ? reading_honest_error : honest_error;
    return {format.integer ? least_power : std::max(std::ldexp(1.0, format.least_exponent), least_power),
            format.integer ? ulps : std::max(std::ldexp(1.0, 1 - format.precision), ulps),
            slip.honest ? honest * std::fabs(scale_of(slip)) : 0, slip.whole};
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

using Count = Note::Count;

// The sampled entries from sample[first] on, at most most of them (no more
// than a batch of the sample holds).
Batch batch_of(const Slip& slip, const Sample& sample, std::size_t first, std::size_t most);

// The entries from k on, below end, as many as a batch holds whose angles
// are one progression; in descending order, of a table that holds held
// entries, as many as a batch of the sample holds, each at its angle.
Batch batch_of(const Slip& slip, std::size_t k, std::size_t end, std::size_t held);

// The batch's entries as the slip reads them, of the entries it reads
// (entries_read).
void read(const Slip& slip, const sine_table::Entries& entries, const Batch& batch,
          std::span<double, batch_size> values);

// What the slip says entries hold, as the sine of a fraction of a turn:
// the function's angle in degrees, x * 360 / unit times the factor plus the
// offset, is 360 (x + add) / turn, with turn = unit / factor and add =
// offset * turn / 360; the cosine is the sine a quarter turn on; and the
// sine of x * 360 / unit taken in another unit is that of x / turn, with
// turn = 2 pi unit / (360 radians per unit). Only for the angle in degrees
// is the turn a whole number, and the reduction exact; for the others it
// is within some 1e-14, as near as the double arithmetic of the angle
// itself would be.
SineTarget target_of(const Slip& slip);

// What the slip says entry k holds, at its angle, one entry at a time.
double expected(const Slip& slip, Angle angle);

// The sine and the cosine of the function's own angle, unscaled.
std::pair<double, double> sine_and_cosine(const Slip& slip, Angle angle);

// The judgement of a batch of entries under the slip, the one that both
// the sample and the whole table's count are made of: how many are finite,
// and how many of those close to what the slip says they hold. For the
// functions of the angle in degrees, the sines are those of the quick
// verdicts, a few lanes at a time.
Tally judge(const Slip& slip, const sine_table::Entries& entries, const Batch& batch);

// Whether the slip has fewer entries than a slip is named on: then none of
// it is looked at, neither judged nor estimated.
bool too_few(const Slip& slip, const TableBytes& bytes);

// Whether the slip explains the sample of the table. A wrong slip is given
// up as soon as more than 1% of the sample is not close.
bool explains(const Slip& slip, const TableBytes& bytes);

// On the whole table, the same judgement as on the sample, a batch at a
// time.
Count count_on_the_whole_table(const Slip& slip, const TableBytes& bytes);

// The scales that makers use of floating-point values, from 1/1000 (sines
// in thousandths) to 2^40; beyond them, values far below the ulps of
// binary32 would pass.
constexpr double least_scale = 1e-3;
constexpr double most_scale = 0x1p40;

// Round numbers near x first, of 1 to 6 significant digits, then x itself:
// the scales, offsets and values of pi that makers write.
std::vector<double> round_near(double x);

// The slips that explain the table, for either angle set (slip_search.cpp).
std::vector<Slip> slips_that_explain(AngleSet base, const TableBytes& bytes);

} // namespace sine_table_check::slip

#endif
