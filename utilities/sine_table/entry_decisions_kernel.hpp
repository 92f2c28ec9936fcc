// The loop of entry_decisions.cpp, written once. No include guard: it is
// included once for each instruction set, inside a namespace of the set's
// own and between pragmas that compile it for the set, so that the
// compiler runs it as many lanes at a time as the set has. It includes
// nothing itself; Target is the .cpp's.

// rounding.hpp's certainly_rounded, without a branch: the ends of the exact
// sine's interval, each rounded (a float conversion for binary32, which
// rounds to nearest, ties to even, with the subnormals; the integer nearest,
// ties away from zero, saturated), decide where they agree and are not
// zeros of two signs; a sine of 0 is exact. NaN where they do not decide.
template <bool integer>
[[gnu::always_inline]] inline double decide_one(double sine, const Target& target)
{
    const double spread = std::fabs(sine) * sine_relative_error * (1 + 0x1p-40);
    double low = sine - spread;
    double high = sine + spread;
    double rounded_low = 0;
    double rounded_high = 0;
    double zero = 0;
    if constexpr (integer) {
        low = target.scale * low + target.offset - target.slack;
        high = target.scale * high + target.offset + target.slack;
        rounded_low = std::min(std::max(round_half_away(low), target.least), target.most);
        rounded_high = std::min(std::max(round_half_away(high), target.least), target.most);
        zero = std::min(std::max(round_half_away(target.offset), target.least), target.most);
    } else {
        rounded_low = static_cast<double>(static_cast<float>(low));
        rounded_high = static_cast<double>(static_cast<float>(high));
    }
    // As masks, not && and ||, which would branch and keep the loop from
    // running in lanes.
    const auto same_sign =
        static_cast<unsigned>(((std::bit_cast<std::uint64_t>(low) ^ std::bit_cast<std::uint64_t>(high)) >> 63) == 0);
    const unsigned agree =
        static_cast<unsigned>(rounded_low == rounded_high) & (static_cast<unsigned>(rounded_low != 0) | same_sign);
    const bool is_zero = sine == 0;
    const double value = detail::select(is_zero, rounded_low, zero);
    const bool decided = (static_cast<unsigned>(is_zero) | agree) != 0;
    return detail::select(decided, std::numeric_limits<double>::quiet_NaN(), value);
}

// The angles and the target are copied, so that the loop need not load
// them again after each store.
template <Polynomials polynomials, bool integer>
[[gnu::noinline]] void decide_along(const Progression& along, std::size_t count, const detail::UnitScales& unit,
                                    const Target& of, double* values)
{
    const Progression angles = along;
    const detail::UnitScales scales = unit;
    const Target target = of;
    for (std::size_t k = 0; k < count; ++k) {
        const double sine = sine_table::sine<polynomials>(angles.x(static_cast<int>(k)), scales);
        values[k] = decide_one<integer>(sine, target);
    }
}

void decide(const Progression& angles, std::size_t count, const detail::UnitScales& scales, const Target& target,
            double* values)
{
    const Polynomials polynomials =
        count == 0 ? Polynomials::both
                   : polynomials_between(angles.x(0), angles.x(static_cast<int>(count - 1)), scales);
    with_polynomials(polynomials, [&](auto chosen) {
        if (target.integer) {
            decide_along<decltype(chosen)::value, true>(angles, count, scales, target, values);
        } else {
            decide_along<decltype(chosen)::value, false>(angles, count, scales, target, values);
        }
    });
}

// The precise sines of a progression's angles, hi and lo apart; the
// coefficients are copied, as the angles are, out of the loop's way.
template <Polynomials polynomials>
[[gnu::noinline]] void precise_along_of(const Progression& along, std::size_t count, const detail::UnitScales& of_unit,
                                        double unit, const Coefficients& coefficients, double* __restrict hi,
                                        double* __restrict lo)
{
    const Progression angles = along;
    const detail::UnitScales scales = of_unit;
    Coefficients c;
    for (std::size_t i = 0; i < c.size(); ++i) {
        c[i].hi = coefficients[i].hi;
        c[i].lo = coefficients[i].lo;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const DoubleDouble sine = precise_sine_of<polynomials>(angles.x(static_cast<int>(k)), scales, unit, c);
        hi[k] = sine.hi;
        lo[k] = sine.lo;
    }
}

void precise_along(const Progression& angles, std::size_t count, const detail::UnitScales& scales, double unit,
                   const Coefficients& coefficients, double* hi, double* lo)
{
    const Polynomials polynomials =
        count == 0 ? Polynomials::both
                   : polynomials_between(angles.x(0), angles.x(static_cast<int>(count - 1)), scales);
    with_polynomials(polynomials, [&](auto chosen) {
        precise_along_of<decltype(chosen)::value>(angles, count, scales, unit, coefficients, hi, lo);
    });
}
