#include "make_sintab/table_making.hpp"

#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"

#include <string>
#if SINE_TABLE_EXACT
#include "sine_table/cpu.hpp"
#include "sine_table/entry_decisions.hpp"
#include "sine_table/exact.hpp"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#else
#include "sine_table/precise_sine.hpp"
#endif

namespace make_sintab {

#if SINE_TABLE_EXACT
const bool exact = true;
#else
const bool exact = false;

namespace {

// Without MPFR, an entry that neither sine decides is the double sine's
// nearest value, or where that cannot decide (binary64) the precise sine's
// hi, which is the correctly rounded one nearly always.
double nearest_without_mpfr(const sine_table::Layout& layout, sine_table::Angle angle, double sine)
{
    if (!sine_table::double_sine_decides(*layout.format)) {
        return sine_table::precise_sine(angle).hi;
    }
    return sine_table::round_to(*layout.format, sine_table::target_of(layout, sine));
}

} // namespace
#endif

namespace {

// The values best for use, each rounded to the format as a sine is.
std::vector<unsigned char> best_bytes(const sine_table::Layout& layout, sine_table::Use use)
{
    const sine_table::Format& format = *layout.format;
    std::string refusal;
    const std::uint64_t steps = sine_table::turn_steps(layout.angles, refusal).value_or(0);
    const std::vector<double> values = sine_table::best_values(layout.angles, steps, use);
    std::vector<unsigned char> bytes(values.size() * format.bytes);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double value = sine_table::round_to(format, sine_table::target_of(layout, values[k]));
        const auto bits = format.encode(format, value);
        sine_table::put_bits(bits.value_or(0), format, layout.big_endian, &bytes[k * format.bytes]);
    }
    return bytes;
}

} // namespace

#if SINE_TABLE_EXACT
namespace {

// Integers of size bytes each, in two's complement, in that byte order:
// what the format's codec stores of the integers in its range that a
// correctly rounded entry is, a size known to the loop.
template <std::size_t size>
void store_integers_of(const double* values, std::size_t count, bool big_endian, unsigned char* out)
{
    for (std::size_t k = 0; k < count; ++k) {
        const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(values[k]));
        for (std::size_t b = 0; b < size; ++b) {
            out[k * size + b] = static_cast<unsigned char>(bits >> (8 * (big_endian ? size - 1 - b : b)));
        }
    }
}

void store_integers(const double* values, std::size_t count, std::size_t size, bool big_endian, unsigned char* out)
{
    switch (size) {
    case 1:
        return store_integers_of<1>(values, count, big_endian, out);
    case 2:
        return store_integers_of<2>(values, count, big_endian, out);
    case 3:
        return store_integers_of<3>(values, count, big_endian, out);
    default:
        return store_integers_of<4>(values, count, big_endian, out);
    }
}

// Entries first to end - 1 of a layout that the lanes decide, into bytes
// (entry first's first): a chunk at a time, each entry the double sine's
// decision, or MPFR's where it leaves it open, then stored (little-endian
// binary32 as it is, on a little-endian host).
void make_stretch(const sine_table::Layout& layout, std::size_t first, std::size_t end, unsigned char* bytes)
{
    const sine_table::Format& format = *layout.format;
    // binary32 in the host's own order, where that is the layout's.
    const bool plain_binary32 =
        &format == &sine_table::binary32_format && !layout.big_endian && std::endian::native == std::endian::little;
    const unsigned long unit = sine_table::unit_of(layout.angles);
    std::array<double, sine_table::decision_chunk> values;
    for (std::size_t start = first, count = 0; start < end; start += count) {
        const sine_table::Progression angles = sine_table::progression_at(layout.angles, start);
        count = std::min({sine_table::decision_chunk, end - start, angles.count});
        sine_table::decide_entries(layout, angles, count, values.data());
        for (std::size_t k = 0; k < count; ++k) {
            if (std::isnan(values[k])) {
                values[k] = sine_table::correctly_rounded_exactly(layout, {angles.x(static_cast<int>(k)), unit});
            }
        }
        unsigned char* out = bytes + (start - first) * format.bytes;
        if (plain_binary32) {
            for (std::size_t k = 0; k < count; ++k) {
                const auto value = static_cast<float>(values[k]);
                std::memcpy(out + 4 * k, &value, sizeof value);
            }
            continue;
        }
        if (format.integer) {
            store_integers(values.data(), count, format.bytes, layout.big_endian, out);
            continue;
        }
        for (std::size_t k = 0; k < count; ++k) {
            // A correctly rounded value is one of the format's.
            const auto bits = format.encode(format, values[k]);
            sine_table::put_bits(bits.value_or(0), format, layout.big_endian, out + k * format.bytes);
        }
    }
}

// The whole table, in stretches of at least a few chunks each, one a
// thread where there are CPUs for them. MPFR's caches are a thread's own,
// freed as it ends.
void make_in_stretches(const sine_table::Layout& layout, unsigned char* bytes)
{
    constexpr std::size_t least_stretch = std::size_t{1} << 16;
    const std::size_t entries = layout.entries();
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(sine_table::usable_cpus(), entries / least_stretch));
    const std::size_t per = (entries + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t first = std::min(entries, t * per);
        const std::size_t end = std::min(entries, first + per);
        try {
            helpers.emplace_back([&layout, first, end, bytes] {
                make_stretch(layout, first, end, bytes + first * layout.entry_bytes());
                mpfr_free_cache();
            });
        } catch (const std::system_error&) {
            // No thread to be had: this one makes the stretch.
            make_stretch(layout, first, end, bytes + first * layout.entry_bytes());
        }
    }
    make_stretch(layout, 0, std::min(entries, per), bytes);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace
#endif

std::vector<unsigned char> entry_bytes(const sine_table::Layout& layout, std::optional<sine_table::Use> use)
{
    if (use) {
        return best_bytes(layout, *use);
    }
    const sine_table::Format& format = *layout.format;
    std::vector<unsigned char> bytes(layout.entries() * format.bytes);
#if SINE_TABLE_EXACT
    if (sine_table::lanes_decide(layout)) {
        make_in_stretches(layout, bytes.data());
        return bytes;
    }
#endif
    sine_table::AnglesInOrder angles(layout.angles);
    for (std::size_t k = 0; k < layout.entries(); ++k) {
        const sine_table::Angle angle = angles(k);
        const double sine = sine_table::sine(angle);
#if SINE_TABLE_EXACT
        const double value = sine_table::correctly_rounded(layout, angle, sine);
#else
        const auto rounded = sine_table::certainly_rounded(layout, angle, sine);
        const double value = rounded ? *rounded : nearest_without_mpfr(layout, angle, sine);
#endif
        // A correctly rounded value is one of the format's.
        const auto bits = format.encode(format, value);
        sine_table::put_bits(bits.value_or(0), format, layout.big_endian, &bytes[k * format.bytes]);
    }
    return bytes;
}

} // namespace make_sintab
