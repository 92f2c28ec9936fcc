#include "sine_table_check/slips.hpp"

#include "sine_table/sine.hpp"
#include "sine_table/table.hpp"
#include "sine_table_check/parallel.hpp"
#include "sine_table_check/text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace sine_table_check {

namespace {

// Close is within 2^close_ulps_exponent = 4 ulps.
constexpr int close_ulps_exponent = 2;
constexpr double nearly_all = 0.99;
constexpr double enough_finite = 0.5;
constexpr std::size_t sample_size = 4096;
constexpr int most_shift = 16;

// How the file's bytes are read as entries.
enum class Reading { binary32, big_endian, int16, int32, binary64 };

constexpr std::size_t bytes_per_entry(Reading reading)
{
    switch (reading) {
    case Reading::int16:
        return 2;
    case Reading::binary64:
        return 8;
    case Reading::binary32:
    case Reading::big_endian:
    case Reading::int32:
        break;
    }
    return 4;
}

// Entry k of a reading, as a double: every binary32, int16 and int32 is
// one exactly. Little-endian but for big_endian, whatever the host.
template <Reading reading>
double read_entry_as(const TableBytes& bytes, std::size_t k)
{
    constexpr std::size_t size = bytes_per_entry(reading);
    std::array<unsigned char, size> entry{};
    std::memcpy(entry.data(), bytes.data() + k * size, size);
    std::uint64_t bits = 0;
    for (std::size_t b = 0; b < size; ++b) {
        bits = (bits << 8) | entry[reading == Reading::big_endian ? b : size - 1 - b];
    }
    if constexpr (reading == Reading::binary32 || reading == Reading::big_endian) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    } else if constexpr (reading == Reading::int16) {
        return static_cast<std::int16_t>(bits);
    } else if constexpr (reading == Reading::int32) {
        return static_cast<std::int32_t>(bits);
    } else {
        return std::bit_cast<double>(bits);
    }
}

// Calls visit with the reading as a constant of its own type, so that the
// reading of each entry is compiled for it.
template <typename Visit>
auto with_reading(Reading reading, Visit visit)
{
    switch (reading) {
    case Reading::big_endian:
        return visit(std::integral_constant<Reading, Reading::big_endian>{});
    case Reading::int16:
        return visit(std::integral_constant<Reading, Reading::int16>{});
    case Reading::int32:
        return visit(std::integral_constant<Reading, Reading::int32>{});
    case Reading::binary64:
        return visit(std::integral_constant<Reading, Reading::binary64>{});
    case Reading::binary32:
        break;
    }
    return visit(std::integral_constant<Reading, Reading::binary32>{});
}

double read_entry(const TableBytes& bytes, Reading reading, std::size_t k)
{
    return with_reading(reading, [&](auto as) { return read_entry_as<as()>(bytes, k); });
}

enum class Function { sine, cosine, sine_of_radians };

// What a slip says that entry k holds: function of angle k + shift of the
// angles, times scale, read from the file as reading; whole when the values
// are whole numbers, which are rounded to within 1 of that.
struct Slip {
    Reading reading = Reading::binary32;
    AngleSet angles = AngleSet::sweep;
    Function function = Function::sine;
    int shift = 0;
    double scale = 1;
    bool whole = false;
};

// The entries that the slip has a value and an angle for, first to end - 1.
struct Span {
    std::size_t first;
    std::size_t end;
};

Span entries_of(const Slip& slip, const TableBytes& bytes)
{
    const std::size_t read = std::min(bytes.size() / bytes_per_entry(slip.reading), angle_count(slip.angles));
    const auto shift = static_cast<std::size_t>(std::abs(slip.shift));
    if (read <= shift) {
        return {0, 0};
    }
    return slip.shift < 0 ? Span{shift, read} : Span{0, read - shift};
}

// The angle of entry k that the slip says.
Angle angle_for(const Slip& slip, std::size_t k)
{
    return angle_of(slip.angles, static_cast<std::size_t>(static_cast<long>(k) + slip.shift));
}

using sine_table::next_angle;

// What the slip says entry k holds, at its angle.
double expected(const Slip& slip, Angle angle)
{
    double value = 0;
    switch (slip.function) {
    case Function::sine:
        value = sine_table::sine(angle);
        break;
    case Function::cosine:
        value = sine_table::sine({angle.x + static_cast<double>(angle.unit) / 4, angle.unit});
        break;
    case Function::sine_of_radians:
        value = std::sin(angle.x * 360 / static_cast<double>(angle.unit));
        break;
    }
    return slip.scale * value;
}

// Whether value is within 4 ulps of binary32 of target, or within 1 for
// whole numbers. ulp(y) is 2^(max(E, -126) - 23) for 2^E <= |y| < 2^(E+1),
// with E read off the encoding of the double; for 0 that gives -1023, and
// so the ulp of 0, 2^-149.
bool close(double value, double target, bool whole)
{
    if (whole) {
        return std::fabs(value - target) <= 1;
    }
    const int binade = static_cast<int>((std::bit_cast<std::uint64_t>(target) >> 52) & 0x7FF) - 1023;
    const int exponent = std::max(binade, -126) - 23 + close_ulps_exponent;
    return std::fabs(value - target) <= std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

// The sampled entries: spread evenly over a span.
struct Sample {
    Span span;

    [[nodiscard]] std::size_t size() const
    {
        return std::min(sample_size, span.end - span.first);
    }

    [[nodiscard]] std::size_t operator[](std::size_t j) const
    {
        return span.first + j * (span.end - span.first) / size();
    }
};

// Whether the slip explains the sample of the table. A wrong slip is given
// up as soon as more than 1% of the sample is not close.
bool explains(const Slip& slip, const TableBytes& bytes)
{
    const Sample sample{entries_of(slip, bytes)};
    if (sample.size() == 0) {
        return false;
    }
    const auto most_misses = static_cast<std::size_t>((1 - nearly_all) * static_cast<double>(sample.size()));
    std::size_t finite = 0;
    std::size_t misses = 0;
    for (std::size_t j = 0; j < sample.size(); ++j) {
        const std::size_t k = sample[j];
        const double value = read_entry(bytes, slip.reading, k);
        if (!std::isfinite(value)) {
            continue;
        }
        ++finite;
        if (!close(value, expected(slip, angle_for(slip, k)), slip.whole) && ++misses > most_misses) {
            return false;
        }
    }
    return static_cast<double>(finite) >= enough_finite * static_cast<double>(sample.size()) &&
           static_cast<double>(finite - misses) >= nearly_all * static_cast<double>(finite);
}

// On how many of the entries the slip holds, and of how many.
using Count = Note::Count;

// What a slip says that consecutive entries hold, from entry k on, as fast
// as the whole table needs: each sine and cosine from the ones before by a
// rotation, sin(a + d) = sin a cos d + cos a sin d and cos(a + d) = cos a
// cos d - sin a sin d, while the advance d stays the same (within a run of
// the sweep; a millidegree for the nominal angles). They are computed afresh
// every 64 angles, where the advance changes, and where the rotated value is
// below 2^-20: the rotations' rounding, some 2^-46 after 63 of them, is then
// at most 2^-26 of the value, far below 4 ulps (2^-21 of it).
class Expected {
public:
    Expected(const Slip& slip, std::size_t k)
        : slip_(slip), index_(static_cast<std::size_t>(static_cast<long>(k) + slip.shift)), angle_(angle_for(slip, k))
    {
        start_afresh();
    }

    [[nodiscard]] double value() const
    {
        return slip_.scale * (slip_.function == Function::cosine ? cosine_ : sine_);
    }

    void next()
    {
        constexpr std::size_t afresh_every = 64;
        constexpr double smallest_rotated = 0x1p-20;
        const Angle next = next_angle(angle_);
        const bool same_advance = next.x - angle_.x == advance_;
        angle_ = next;
        if (++index_ % afresh_every == 0 || !same_advance) {
            start_afresh();
            return;
        }
        const double sine = sine_ * advance_cosine_ + cosine_ * advance_sine_;
        cosine_ = cosine_ * advance_cosine_ - sine_ * advance_sine_;
        sine_ = sine;
        if (std::fabs(value()) < smallest_rotated) {
            start_afresh();
        }
    }

private:
    // The sine and cosine of the angle, and of the advance where it is new.
    void start_afresh()
    {
        const double advance = next_angle(angle_).x - angle_.x;
        if (advance != advance_) {
            advance_ = advance;
            std::tie(advance_sine_, advance_cosine_) = sine_and_cosine({advance_, angle_.unit});
        }
        std::tie(sine_, cosine_) = sine_and_cosine(angle_);
    }

    // In degrees, or for the radians slip the angle's value in degrees
    // taken as radians.
    [[nodiscard]] std::pair<double, double> sine_and_cosine(Angle angle) const
    {
        if (slip_.function == Function::sine_of_radians) {
            const double x = angle.x * 360 / static_cast<double>(angle.unit);
            return {std::sin(x), std::cos(x)};
        }
        return {sine_table::sine(angle), sine_table::sine({angle.x + static_cast<double>(angle.unit) / 4, angle.unit})};
    }

    const Slip& slip_;
    std::size_t index_;
    Angle angle_;
    double advance_ = -1;
    double sine_ = 0;
    double cosine_ = 0;
    double advance_sine_ = 0;
    double advance_cosine_ = 0;
};

Count count_on_the_whole_table(const Slip& slip, const TableBytes& bytes)
{
    const Span span = entries_of(slip, bytes);
    const std::vector<std::size_t> parts = in_parallel(span.end - span.first, [&](std::size_t first, std::size_t end) {
        return with_reading(slip.reading, [&](auto as) {
            std::size_t count = 0;
            Expected expected_value(slip, span.first + first);
            for (std::size_t k = span.first + first; k < span.first + end; ++k, expected_value.next()) {
                const double value = read_entry_as<as()>(bytes, k);
                count += std::isfinite(value) && close(value, expected_value.value(), slip.whole) ? 1 : 0;
            }
            return count;
        });
    });
    std::size_t close = 0;
    for (const std::size_t part : parts) {
        close += part;
    }
    return {close, span.end - span.first};
}

// The slip of a table of scaled sines read as reading, where one explains
// it. Its scale is estimated from a part of the sample: the median of
// entry / sine where the sine is at least 1/2; and whether the values are
// whole numbers. None where there are too few such entries, or the scale is
// 0 or (within 1/1000) 1 or -1: the table as read, or negated.
std::optional<Slip> scaled(Slip slip, const TableBytes& bytes)
{
    constexpr std::size_t enough = 512;
    std::vector<double> ratios;
    bool whole = true;
    const Sample sample{entries_of(slip, bytes)};
    for (std::size_t j = 0; j < sample.size(); ++j) {
        const std::size_t k = sample[j];
        const double value = read_entry(bytes, slip.reading, k);
        if (std::isfinite(value)) {
            const double sine = expected(slip, angle_for(slip, k));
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
    if (!std::isfinite(scale) || scale == 0 || std::fabs(std::fabs(scale) - 1) < 1e-3) {
        return std::nullopt;
    }
    slip.whole = whole || slip.reading == Reading::int16 || slip.reading == Reading::int32;

    // The scale a maker chose is a round number: tried first, the simplest
    // first, then the estimate itself.
    const double magnitude = std::fabs(scale);
    const double sign = scale < 0 ? -1 : 1;
    const double power_of_ten = std::pow(10.0, std::round(std::log10(magnitude)));
    const double power_of_two = std::exp2(std::round(std::log2(magnitude)));
    for (const double candidate : {power_of_ten, power_of_two, power_of_two - 1, std::round(magnitude), magnitude}) {
        if (candidate != 0 && candidate != 1) {
            slip.scale = sign * candidate;
            if (explains(slip, bytes)) {
                return slip;
            }
        }
    }
    return std::nullopt;
}

// The slips that explain the table, tried against the angles the table is
// checked against (base) and the other set: each with the reading, function
// and scale of one classic slip, the scaled ones with their scale estimated.
std::vector<Slip> slips_that_explain(AngleSet base, const TableBytes& bytes)
{
    const AngleSet other = base == AngleSet::sweep ? AngleSet::nominal : AngleSet::sweep;
    std::vector<Slip> tried;
    std::vector<Slip> found;
    for (const AngleSet angles : {base, other}) {
        if (angles == other) {
            tried.push_back({Reading::binary32, angles});
        }
        tried.push_back({Reading::big_endian, angles});
        for (int shift = -most_shift; shift <= most_shift; ++shift) {
            if (shift != 0) {
                tried.push_back({Reading::binary32, angles, Function::sine, shift});
            }
        }
        tried.push_back({Reading::binary32, angles, Function::cosine});
        tried.push_back({Reading::binary32, angles, Function::sine_of_radians});
        tried.push_back({Reading::binary32, angles, Function::sine, 0, -1});
        tried.push_back({Reading::binary64, angles});
        for (const Reading reading : {Reading::binary32, Reading::int16, Reading::int32}) {
            if (const auto slip = scaled({reading, angles}, bytes)) {
                found.push_back(*slip);
            }
        }
    }
    for (const Slip& slip : tried) {
        if (explains(slip, bytes)) {
            found.push_back(slip);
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

// What the slip is, as the note says it.
std::string slip_text(const Slip& slip, AngleSet base)
{
    std::string text;
    if (slip.reading == Reading::big_endian) {
        return "each entry's 4 bytes are in big-endian order, most significant first";
    }
    if (slip.reading == Reading::binary64) {
        return "the file holds binary64 values, 8 bytes an entry";
    }
    if (slip.reading == Reading::int16 || slip.reading == Reading::int32) {
        append(text, "the file holds little-endian %d-bit integers, the sines",
               slip.reading == Reading::int16 ? 16 : 32);
        if (const auto bits = q_format(std::fabs(slip.scale))) {
            append(text, " in Q%d fixed point", *bits);
        }
        append(text, " scaled by %s", scale_text(slip.scale).c_str());
        return text;
    }
    if (slip.function == Function::cosine) {
        return "the entries are the cosines of their angles, not the sines";
    }
    if (slip.function == Function::sine_of_radians) {
        return "the entries are the sines of their angles taken in radians, not degrees";
    }
    if (slip.shift != 0) {
        const int n = std::abs(slip.shift);
        const char* entries = n == 1 ? "entry" : "entries";
        append(
            text,
            "the entries are shifted by %+d %s: entry k holds the sine of angle k %c %d, so each sine comes %d %s %s",
            slip.shift, entries, slip.shift > 0 ? '+' : '-', n, n, entries, slip.shift > 0 ? "early" : "late");
        return text;
    }
    if (slip.scale == -1) {
        return "the entries are negated: each is minus the sine of its angle";
    }
    if (slip.scale != 1) {
        return "the entries are the sines scaled by " + scale_text(slip.scale);
    }
    return slip.angles == base       ? "the entries are the sines of their angles"
           : base == AngleSet::sweep ? "the entries are for the nominal angles k * 0.001, not the sweep's"
                                     : "the entries are for the angles of the sweep, not the nominal ones";
}

const char* angles_key(AngleSet angles)
{
    return angles == AngleSet::sweep ? "sweep" : "nominal";
}

// What the note says, by its key, and what was found of the slip.
void name_the_slip(Note& note, const Slip& slip, AngleSet base)
{
    const bool other_angles = slip.angles != base;
    if (slip.reading == Reading::big_endian) {
        note.key = "big-endian";
    } else if (slip.reading == Reading::binary64) {
        note.key = "binary64";
    } else if (slip.reading == Reading::int16 || slip.reading == Reading::int32) {
        note.key = "fixed-point";
        note.parameters.emplace_back("bits", slip.reading == Reading::int16 ? 16LL : 32LL);
        if (const auto bits = q_format(std::fabs(slip.scale))) {
            note.parameters.emplace_back("q", static_cast<long long>(*bits));
        }
        note.parameters.emplace_back("scale", slip.scale);
    } else if (slip.function == Function::cosine) {
        note.key = "cosine";
    } else if (slip.function == Function::sine_of_radians) {
        note.key = "radians";
    } else if (slip.shift != 0) {
        note.key = "shift";
        note.parameters.emplace_back("shift", static_cast<long long>(slip.shift));
    } else if (slip.scale == -1) {
        note.key = "negated";
    } else if (slip.scale != 1) {
        note.key = "scaled";
        note.parameters.emplace_back("scale", slip.scale);
    } else {
        note.key = other_angles ? angles_key(slip.angles) : "sine";
    }
    if (other_angles) {
        note.parameters.emplace_back("angles", std::string(angles_key(slip.angles)));
    }
}

Note note(const Slip& slip, AngleSet base, Count count)
{
    Note note;
    name_the_slip(note, slip, base);
    note.count = count;
    std::string& text = note.text;
    text = "note: " + slip_text(slip, base);
    const bool other_angles = slip.angles != base;
    const bool angles_named =
        slip.reading == Reading::binary32 && slip.function == Function::sine && slip.shift == 0 && slip.scale == 1;
    if (other_angles && !angles_named) {
        text += base == AngleSet::sweep ? ", for the nominal angles k * 0.001" : ", for the angles of the sweep";
    }
    append(text, " (%zu of %zu entries)", count.close, count.of);
    if (other_angles) {
        text += base == AngleSet::sweep ? ": try --angles=nominal" : ": try --angles=sweep";
    }
    text += "\n";
    return note;
}

} // namespace

std::size_t slip_bytes(AngleSet angles)
{
    return angle_count(angles) * bytes_per_entry(Reading::binary64);
}

std::vector<Note> slip_notes(const TableBytes& bytes, AngleSet angles)
{
    std::vector<Note> notes;
    if (explains(Slip{Reading::binary32, angles}, bytes)) {
        return notes;
    }
    for (const Slip& slip : slips_that_explain(angles, bytes)) {
        notes.push_back(note(slip, angles, count_on_the_whole_table(slip, bytes)));
    }
    return notes;
}

} // namespace sine_table_check
