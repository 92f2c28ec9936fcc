// The search for the slips that explain a table: the readings of the bytes,
// then for each the slips of the values, their scales, offsets and angles
// estimated from the table, and the headers.
#include "sine_table_check/diagnose/slip.hpp"

#include "sine_table/sine.hpp"
#include "sine_table_check/measure/parallel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace sine_table_check::slip {

namespace {

// The reading with other angles.
Reading with_angles(Reading reading, const AngleSet& angles)
{
    reading.layout.angles = angles;
    return reading;
}

// The values of the sampled entries, as the slip reads them, a block at a
// time as they are asked for in order: the estimates stop when they have
// enough.
class SampledValues {
public:
    SampledValues(const Slip& slip, const TableBytes& bytes, const Sample& sample)
        : entries_(entries_read(slip.reading, bytes)), sample_(sample)
    {}

    double operator[](std::size_t j)
    {
        if (j < first_ || j >= first_ + count_) {
            first_ = j;
            count_ = std::min(block, sample_.size() - j);
            std::array<std::size_t, block> k{};
            for (std::size_t b = 0; b < count_; ++b) {
                k[b] = sample_[j + b];
            }
            entries_.read_at(k.data(), count_, values_.data(), nullptr);
        }
        return values_[j - first_];
    }

private:
    static constexpr std::size_t block = 256;
    sine_table::Entries entries_;
    const Sample& sample_;
    std::array<double, block> values_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Whether the reading is the file as it is checked, but for its angles.
bool is_as_read(const Reading& reading)
{
    return with_angles(reading, AngleSet::sweep) == as_read(AngleSet::sweep);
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
    const bool integer = format_of(slip.reading).integer;
    for (const double unit : {1.0, -1.0}) {
        slip.scale = unit;
        if (!integer && explains(slip, bytes)) {
            return std::nullopt;
        }
    }
    slip.scale = 1;
    constexpr std::size_t enough = 512;
    std::vector<double> ratios;
    bool whole = true;
    const Sample sample{entries_of(slip, bytes)};
    SampledValues values(slip, bytes, sample);
    for (std::size_t j = 0; j < sample.size(); ++j) {
        const std::size_t k = sample[j];
        const double value = values[j];
        if (std::isfinite(value)) {
            const double sine = expected(slip, angle_for(slip, k, sample.span.end));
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
    if (!std::isfinite(scale) || std::fabs(scale) < least_scale || std::fabs(scale) > most_scale) {
        return std::nullopt;
    }
    // Whole numbers that are large: a scale of 1.5, say, gives whole
    // numbers only by chance.
    slip.whole = (whole && std::fabs(scale) >= 16) || integer;

    // The scale a maker chose is a round number: tried first, the simplest
    // first, then the estimate itself, which names an amplitude a little
    // off 1 (1.001, 0.9999). An integer's is its layout's, with the sign.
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
                slip.scale = integer ? sign : sign * candidate;
                slip.reading.layout.scale = integer ? candidate : 1;
                if (explains(slip, bytes)) {
                    slip.honest = true;
                    return slip;
                }
            }
        }
    }
    return std::nullopt;
}

// The slip of a table of floating-point values scaled and offset, (sin +
// 1) / 2 say, read as the slip reads them, where one explains it: the scale
// and the offset fitted by least squares to the sines on part of the
// sample, then tried as round numbers near them. None for integers (their
// offset is another layout's), nor where the values as they are explain
// the table or the offset is nought.
std::optional<Slip> offset_scaled(Slip slip, const TableBytes& bytes)
{
    if (too_few(slip, bytes) || format_of(slip.reading).integer || explains(slip, bytes)) {
        return std::nullopt;
    }
    constexpr std::size_t enough = 512;
    double sum_s = 0;
    double sum_v = 0;
    double sum_ss = 0;
    double sum_sv = 0;
    std::size_t used = 0;
    const Sample sample{entries_of(slip, bytes)};
    SampledValues values(slip, bytes, sample);
    for (std::size_t j = 0; j < sample.size() && used < enough; ++j) {
        const std::size_t k = sample[j];
        const double value = values[j];
        if (std::isfinite(value)) {
            const double sine = expected(slip, angle_for(slip, k, sample.span.end));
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
    if (too_few(slip, bytes) || format_of(slip.reading).integer || explains(slip, bytes)) {
        return std::nullopt;
    }
    constexpr std::size_t enough = 1024;
    std::vector<double> phases;
    double moment = 0;
    double spread = 0;
    const Sample sample{entries_of(slip, bytes)};
    SampledValues values(slip, bytes, sample);
    for (std::size_t j = 0; j < sample.size() && phases.size() < enough; ++j) {
        const std::size_t k = sample[j];
        const double value = values[j];
        const Angle angle = angle_for(slip, k, sample.span.end);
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
        const Slip plain{as_read(angles)};
        const std::size_t entry_bytes = sine_table::binary32_format.bytes;
        const Span span{0, std::min(angle_count(angles), (bytes.size() - most) / entry_bytes)};
        const Sample sample{span, quick};
        std::array<double, quick> sines{};
        std::array<std::size_t, quick> sampled{};
        for (std::size_t j = 0; j < sample.size(); ++j) {
            sampled[j] = sample[j];
            sines[j] = expected(plain, angle_for(plain, sample[j], sample.span.end));
        }
        std::array<double, quick> values{};
        // Every header's reading is binary32, as the file as read is.
        const Closeness closeness = closeness_of(plain);
        for (const bool big_endian : {false, true}) {
            Slip slip{format_reading(angles, "binary32", big_endian)};
            for (std::size_t header = 1; header <= most; ++header) {
                slip.reading.layout.header = header;
                const sine_table::Entries entries = entries_read(slip.reading, bytes);
                // Read a few at a time, as many as may miss and one more: a
                // wrong header misses them all.
                constexpr std::size_t few = quick_misses + 1;
                std::size_t misses = 0;
                for (std::size_t first = 0; first < sample.size() && misses <= quick_misses; first += few) {
                    const std::size_t count = std::min(few, sample.size() - first);
                    entries.read_at(&sampled[first], count, &values[first], nullptr);
                    for (std::size_t j = first; j < first + count; ++j) {
                        misses += std::isfinite(values[j]) && close(values[j], sines[j], closeness) ? 0 : 1;
                    }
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
// found apart, for the angles.
std::vector<Reading> readings(const AngleSet& angles)
{
    std::vector<Reading> all;
    for (const std::string_view format : slip_formats) {
        for (const bool big_endian : {false, true}) {
            all.push_back(format_reading(angles, format, big_endian));
        }
    }
    return all;
}

// The slips of the values that explain the table read as reading, for
// either angle set, of those that combine with a reading: the other angle
// set (for any reading but the file as read), a shift, cosines, other angle
// units, negated and scaled entries. Integers are always scaled; they are
// tried only so.
std::vector<Slip> slips_of_reading(const Reading& reading, AngleSet base, const TableBytes& bytes)
{
    const AngleSet other = other_than(base);
    std::vector<Slip> found;
    for (const AngleSet angles : {base, other}) {
        const Reading read = with_angles(reading, angles);
        if (const auto slip = scaled({read}, bytes)) {
            found.push_back(*slip);
        } else if (const auto offset = offset_scaled({read}, bytes)) {
            found.push_back(*offset);
        }
        if (format_of(reading).integer) {
            continue;
        }
        std::vector<Slip> tried;
        // The reading alone (headers were found so), and the file as read
        // for the other angles.
        const bool plain = is_as_read(reading) ? angles == other : reading.layout.header == 0;
        if (plain) {
            tried.push_back({read});
        }
        for (int shift = -most_shift; shift <= most_shift; ++shift) {
            if (shift != 0) {
                tried.push_back({read, Function::sine, shift});
            }
        }
        // The functions, as they are and negated; the sine negated, and of
        // the angle doubled or halved.
        for (const FunctionSlip& function : functions) {
            if (function.function != Function::sine) {
                tried.push_back({read, function.function});
                tried.push_back({read, function.function, 0, -1});
            }
        }
        tried.push_back({read, Function::sine, 0, -1});
        for (const double factor : {2.0, 0.5}) {
            Slip slip{read};
            slip.angle_factor = factor;
            tried.push_back(slip);
        }
        Slip descending{read};
        descending.reading.descending = true;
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
    const sine_table::Format& format = format_of(slip.reading);
    const std::size_t before = slip.reading.layout.header / format.bytes;
    if (before == 0 || format.integer) {
        return false;
    }
    Reading header_reading = slip.reading;
    header_reading.layout.header = 0;
    const sine_table::Entries header = entries_read(header_reading, bytes);
    const Angle first = angle_of(angles_of(slip), 0);
    const Angle step = angle_of(angles_of(slip), 1);
    const Closeness closeness = closeness_of(slip);
    for (std::size_t j = 0; j < before; ++j) {
        const double back = static_cast<double>(before - j);
        const double sine = expected(slip, {first.x - back * (step.x - first.x), first.unit});
        if (!close(header.value(j), sine, closeness)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<Slip> slips_that_explain(AngleSet base, const TableBytes& bytes)
{
    const AngleSet other = other_than(base);
    std::vector<Slip> found = headed(base, bytes);
    std::vector<Reading> all = readings(base);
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
                if (const auto slip = angled({with_angles(reading, angles)}, bytes)) {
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
                   Reading in_order = unshifted.reading;
                   in_order.descending = slip.reading.descending;
                   return unshifted.shift == 0 && in_order == slip.reading && unshifted.function == slip.function &&
                          unshifted.scale == slip.scale && unshifted.angle_factor == slip.angle_factor &&
                          unshifted.angle_offset == slip.angle_offset;
               });
    });
    // A header of whole entries also reads as entries shifted towards the
    // start. Where the header's entries are the sines of the angles before
    // the first (a sweep started at -0.003 degrees), the shift is what the
    // maker did; else the header.
    auto same_but_for_the_header = [&](const Slip& shift, const Slip& with_header) {
        const sine_table::Layout& shifted = shift.reading.layout;
        const sine_table::Layout& headed = with_header.reading.layout;
        return shift.shift < 0 && shifted.header == 0 &&
               headed.header == static_cast<std::size_t>(-shift.shift) * shifted.format->bytes &&
               headed.format == shifted.format && headed.big_endian == shifted.big_endian &&
               headed.angles == shifted.angles;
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
            const Slip sines{format_reading(base, "binary32", big_endian, 0, 2)};
            const Slip cosines{format_reading(base, "binary32", big_endian, sine_table::binary32_format.bytes, 2),
                               Function::cosine};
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
        for (const Reading& reading : readings(base)) {
            Slip slip{reading};
            slip.loose = true;
            if (!is_as_read(reading) && !format_of(reading).integer && explains(slip, bytes)) {
                found.push_back(slip);
                break;
            }
        }
    }
    return found;
}

} // namespace sine_table_check::slip
