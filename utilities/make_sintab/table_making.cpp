#include "make_sintab/table_making.hpp"

#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"

#include <string>
#if SINE_TABLE_EXACT
#include "sine_table/exact.hpp"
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

std::vector<unsigned char> entry_bytes(const sine_table::Layout& layout, std::optional<sine_table::Use> use)
{
    if (use) {
        return best_bytes(layout, *use);
    }
    const sine_table::Format& format = *layout.format;
    std::vector<unsigned char> bytes(layout.entries() * format.bytes);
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
