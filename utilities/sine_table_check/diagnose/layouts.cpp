#include "sine_table_check/diagnose/layouts.hpp"

#include "sine_table/entries.hpp"
#include "sine_table/layout_options.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/diagnose/explains.hpp"
#include "sine_table_check/measure/closeness.hpp"
#include "sine_table_check/measure/quick_verdicts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace sine_table_check {

namespace {

using sine_table::AngleSet;
using sine_table::Format;
using sine_table::Layout;

// The entries judged: spread evenly over the table.
std::vector<std::size_t> sample_of(std::size_t entries, std::size_t most = sample_size)
{
    const std::size_t size = std::min(most, entries);
    std::vector<std::size_t> sample(size);
    for (std::size_t j = 0; j < size; ++j) {
        sample[j] = j * entries / size;
    }
    return sample;
}

// Close is within 4 ulps of a floating-point format or the honest error,
// or within 1 of an integer.
Closeness closeness_of(const Format& format)
{
    if (format.integer) {
        return {0, 0, 0, true};
    }
    return {std::ldexp(1.0, format.least_exponent), std::ldexp(4.0, 1 - format.precision), honest_error, false};
}

// Whether the layout explains the sampled entries: nearly all of those that
// are finite close to what it says they hold, and enough of them finite. A
// wrong layout is given up as soon as more than 1% are not close.
bool explains(const Layout& layout, const TableBytes& bytes, const std::vector<std::size_t>& sample)
{
    const VectorKernels& kernels = chosen_vector_kernels();
    const unsigned long unit = sine_table::unit_of(layout.angles);
    const SineTarget target{0, sine_table::detail::unit_scales(unit), layout.scale};
    const Closeness closeness = closeness_of(*layout.format);
    constexpr std::size_t batch = 64;
    std::array<double, batch> x{};
    std::array<double, batch> values{};
    const sine_table::Entries entries(layout, sine_table::after_header(layout, bytes));
    Tally tally;
    for (std::size_t first = 0; first < sample.size(); first += batch) {
        const std::size_t count = std::min(batch, sample.size() - first);
        entries.read_at(&sample[first], count, values.data(), nullptr);
        for (std::size_t j = 0; j < count; ++j) {
            x[j] = sine_table::angle_of(layout.angles, sample[first + j]).x;
            values[j] -= layout.offset;
        }
        const Tally part = kernels.tally_at(x.data(), values.data(), count, target, closeness);
        tally.finite += part.finite;
        tally.close += part.close;
        if (given_up(tally, sample.size())) {
            return false;
        }
    }
    return explained(tally, sample.size());
}

// The angle sets of which a table of count entries is whole: N equal steps
// of a turn, for a full turn, a half or a quarter wave, with its end or
// without; as steps of degrees where a step is a decimal of up to three
// places (0.01, 1), which is how such tables are made. Not the sweep's, nor
// the nominal angles', whose tables the slips read.
std::vector<AngleSet> angle_sets_of(std::size_t count)
{
    std::vector<AngleSet> sets;
    for (const sine_table::Wave wave : {sine_table::Wave::full, sine_table::Wave::quarter, sine_table::Wave::half}) {
        for (const bool closed : {false, true}) {
            const std::size_t steps = count - (closed ? 1 : 0);
            const std::uint64_t parts = std::uint64_t{steps} * sine_table::waves_per_turn(wave);
            if (steps == 0 || parts > sine_table::most_angles) {
                continue;
            }
            AngleSet set = AngleSet::turn_of(parts);
            constexpr std::uint64_t thousandths = std::uint64_t{360} * 1000;
            if (thousandths % parts == 0) {
                const std::uint64_t step = thousandths / parts;
                const std::uint64_t common = std::gcd(step, std::uint64_t{1000});
                set = AngleSet::step_of(step / common, 1000 / common);
            }
            set.wave = wave;
            set.closed = closed;
            if (sine_table::angle_count(set) == count && set != AngleSet::sweep && set != AngleSet::nominal) {
                sets.push_back(set);
            }
        }
    }
    return sets;
}

// The least scale of a table recognised: a 4-bit DAC's 8 + 7 sin. Below it
// an integer takes a handful of values, which a table of small numbers that
// are no sines may fit (at 0, every entry is the offset).
constexpr double least_recognised_scale = 7;

// The round numbers near x that a maker would have chosen: 2^n and 2^n - 1,
// x rounded; for offsets 2^n too and 0.
std::vector<double> round_scales(double x)
{
    const double power = std::exp2(std::round(std::log2(x)));
    std::vector<double> candidates = {power - 1, power, std::round(x)};
    std::erase_if(candidates, [](double scale) { return scale < least_recognised_scale; });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

std::vector<double> round_offsets(double x)
{
    std::vector<double> candidates = {0, std::round(x)};
    if (x >= 1) {
        const double power = std::exp2(std::round(std::log2(x)));
        candidates.push_back(power);
        candidates.push_back(power - 1);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

// The format spelled for the storage whose own scale and offset these are,
// else its plain spelling, which the options then give them to.
const Format* format_for(const Format& found, double scale, double offset)
{
    for (const Format& format : sine_table::all_formats()) {
        if (format.storage == found.storage && format.scale == scale && format.offset == offset) {
            return &format;
        }
    }
    return &sine_table::storage_of(found);
}

// An integer layout's scale and offset, fitted by least squares to the
// sines on part of the sample, then tried as round numbers: the first pair
// that explains the table.
std::optional<Layout> fitted(Layout layout, const TableBytes& bytes, const std::vector<std::size_t>& sample)
{
    double sum_s = 0;
    double sum_v = 0;
    double sum_ss = 0;
    double sum_sv = 0;
    constexpr std::size_t most_used = 512;
    const std::size_t used = std::min(sample.size(), most_used);
    std::array<std::size_t, most_used> k{};
    for (std::size_t j = 0; j < used; ++j) {
        k[j] = sample[j * sample.size() / used];
    }
    std::array<double, most_used> values{};
    sine_table::Entries(layout, sine_table::after_header(layout, bytes))
        .read_at(k.data(), used, values.data(), nullptr);
    for (std::size_t j = 0; j < used; ++j) {
        const double s = sine_table::sine(sine_table::angle_of(layout.angles, k[j]));
        const double v = values[j];
        sum_s += s;
        sum_v += v;
        sum_ss += s * s;
        sum_sv += s * v;
    }
    const auto n = static_cast<double>(used);
    const double spread = n * sum_ss - sum_s * sum_s;
    if (!(spread > 0)) {
        return std::nullopt;
    }
    const double scale = (n * sum_sv - sum_s * sum_v) / spread;
    const double offset = (sum_v - scale * sum_s) / n;
    // An integer holds a sine only with a scale of at least 1.
    if (!std::isfinite(scale) || !std::isfinite(offset) || scale < 1 || scale > 2 * layout.format->most + 2) {
        return std::nullopt;
    }
    for (const double candidate_offset : round_offsets(offset)) {
        for (const double candidate_scale : round_scales(scale)) {
            layout.scale = candidate_scale;
            layout.offset = candidate_offset;
            if (explains(layout, bytes, sample)) {
                layout.format = format_for(*layout.format, candidate_scale, candidate_offset);
                return layout;
            }
        }
    }
    return std::nullopt;
}

// The integers of a layout found as signed with an offset as unsigned, and
// found as unsigned with none as signed, where they read alike: offset
// binary is unsigned, and Q15 signed.
Layout in_its_own_signedness(Layout layout, const TableBytes& bytes, const std::vector<std::size_t>& sample)
{
    const bool is_signed = layout.format->least < 0;
    if (is_signed == (layout.offset == 0)) {
        return layout;
    }
    for (const Format& other : sine_table::all_formats()) {
        if (other.integer && other.bytes == layout.format->bytes && (other.least < 0) != is_signed) {
            Layout flipped = layout;
            flipped.format = format_for(other, layout.scale, layout.offset);
            if (explains(flipped, bytes, sample)) {
                return flipped;
            }
            break;
        }
    }
    return layout;
}

} // namespace

std::optional<Layout> recognised_layout(const TableBytes& bytes)
{
    for (const Format& format : sine_table::all_formats()) {
        // Each storage once, by its plain spelling.
        if (&format != &sine_table::storage_of(format) || bytes.size() % format.bytes != 0) {
            continue;
        }
        const std::size_t count = bytes.size() / format.bytes;
        if (count < fewest_judged) {
            continue;
        }
        const std::vector<std::size_t> sample = sample_of(count);
        for (const AngleSet& angles : angle_sets_of(count)) {
            for (const bool big_endian : {false, true}) {
                if (big_endian && format.bytes == 1) {
                    continue;
                }
                // The file as binary32 for the sweep is sintab.bin: not
                // another layout.
                Layout layout{angles, &format, 1, 0, big_endian, 0};
                if (format.integer) {
                    if (auto found = fitted(layout, bytes, sample)) {
                        return in_its_own_signedness(*found, bytes, sample);
                    }
                } else if (explains(layout, bytes, sample)) {
                    return layout;
                }
            }
        }
    }
    return std::nullopt;
}

Note layout_note(const Layout& layout)
{
    Note note;
    note.key = "layout";
    note.options = sine_table::layout_arguments(layout);
    note.reading = layout;
    const Format& format = *layout.format;
    note.parameters.push_back({"entries", static_cast<long long>(layout.entries())});
    note.parameters.push_back({"angles", sine_table::angles_spelling(layout.angles)});
    note.parameters.push_back({"format", std::string(format.spelling)});
    note.parameters.push_back({"byte_order", std::string(layout.big_endian ? "big-endian" : "little-endian")});
    if (format.integer) {
        note.parameters.push_back({"scale", layout.scale});
        note.parameters.push_back({"offset", layout.offset});
        if (const auto q = sine_table::q_bits(layout)) {
            note.parameters.push_back({"q", static_cast<long long>(*q)});
        }
    }
    return note;
}

} // namespace sine_table_check
