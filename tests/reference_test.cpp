// The checker's fast path against MPFR alone, on every angle it is used for:
// every angle of the sweep and every nominal angle. The double-precision sine
// must be within its stated bound of the exact sine, and measure() must give
// the same verdicts as measure_exactly() on the correctly rounded entry and
// its two neighbours, the entries nearest a rounding boundary and so nearest
// the thresholds of 0.5 and 1 ulp: the same correctly rounded sine, the same
// rank, and errors within 2^-19 of each other.

#include "exhaustive.hpp"
#include "sine_table/cpu.hpp"
#include "sine_table/precise_sine.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table_check/measure/reference.hpp"
#include "sine_table_check/measure/settled_verdicts.hpp"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using sine_table_check::Angle;
using sine_table_check::Verdict;

std::vector<Angle> sweep_angles()
{
    std::vector<Angle> angles;
    sine_table::for_each_angle([&](std::size_t, float i) { angles.push_back({i, sine_table::degrees_per_turn}); });
    return angles;
}

std::vector<Angle> nominal_angles()
{
    std::vector<Angle> angles;
    for (std::size_t k = 0; k < 360000; ++k) {
        angles.push_back({static_cast<double>(k), sine_table::millidegrees_per_turn});
    }
    return angles;
}

std::string describe(Angle angle)
{
    char text[64];
    (void)std::snprintf(text, sizeof text, "%.9g / %lu of a turn", angle.x, angle.unit);
    return text;
}

// Runs check(angle) on every angle on every CPU the test may use; collects
// what it reports.
void for_all(const std::vector<Angle>& angles, const std::function<std::string(Angle)>& check)
{
    std::mutex report;
    std::vector<std::string> failures;
    // A thread's MPFR caches go with it.
    struct NoState {};
    exhaustive::run<NoState>(
        angles.size(), exhaustive::usable_cpus(),
        [&](std::size_t k, NoState&) {
            std::string failure = check(angles[k]);
            if (!failure.empty()) {
                const std::lock_guard<std::mutex> lock(report);
                failures.push_back(describe(angles[k]) + ": " + failure);
            }
        },
        [](NoState&) { sine_table_check::free_thread_caches(); });
    EXPECT_EQ(failures.size(), 0U);
    for (std::size_t k = 0; k < std::min<std::size_t>(failures.size(), 10); ++k) {
        ADD_FAILURE() << failures[k];
    }
}

// The error of hi + lo relative to MPFR's sine of the angle to precision
// bits; none where that sine is 0.
std::optional<double> relative_error(Angle angle, double hi, double lo, mpfr_prec_t precision)
{
    mpfr_t x;
    mpfr_t exact;
    mpfr_t error;
    mpfr_inits2(precision, x, exact, error, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, angle.x, MPFR_RNDN);
    mpfr_sinu(exact, x, angle.unit, MPFR_RNDN);
    mpfr_sub_d(error, exact, hi, MPFR_RNDN);
    mpfr_sub_d(error, error, lo, MPFR_RNDN);
    mpfr_div(error, error, exact, MPFR_RNDN);
    std::optional<double> relative;
    if (mpfr_zero_p(exact) == 0) {
        relative = std::fabs(mpfr_get_d(error, MPFR_RNDN));
    }
    mpfr_clears(x, exact, error, static_cast<mpfr_ptr>(nullptr));
    return relative;
}

std::string relative_error_text(std::optional<double> relative)
{
    char text[64];
    (void)std::snprintf(text, sizeof text, "relative error %.3g (2^%.1f)", relative.value_or(0),
                        std::log2(relative.value_or(0)));
    return text;
}

std::string sine_outside_its_bound(Angle angle)
{
    const double sine = sine_table::sine(angle);
    const std::optional<double> relative = relative_error(angle, sine, 0, 128);
    if (relative ? *relative > sine_table::sine_relative_error : sine != 0) {
        return relative_error_text(relative);
    }
    return {};
}

// How the fast verdict on entry differs from MPFR's, if it does.
std::string verdict_differs(Angle angle, float entry, const std::vector<double>& thresholds)
{
    const Verdict exact = sine_table_check::measure_exactly(angle, entry, thresholds);
    Verdict fast{};
    sine_table_check::measure({&angle, 1}, {&entry, 1}, thresholds, {&fast, 1});
    if (std::bit_cast<std::uint64_t>(fast.correctly_rounded) != std::bit_cast<std::uint64_t>(exact.correctly_rounded) ||
        fast.rank != exact.rank || !(fast.error == exact.error || std::fabs(fast.error - exact.error) <= 0x1p-19)) {
        char text[160];
        (void)std::snprintf(text, sizeof text,
                            "entry %.9g: fast %.9g, %.9f ulp, rank %zu; exact %.9g, %.9f ulp, rank %zu",
                            static_cast<double>(entry), static_cast<double>(fast.correctly_rounded), fast.error,
                            fast.rank, static_cast<double>(exact.correctly_rounded), exact.error, exact.rank);
        return text;
    }
    return {};
}

std::string verdicts_differ(Angle angle)
{
    const std::vector<double> thresholds = {0.5, 1, 2};
    const auto rounded = static_cast<float>(sine_table_check::measure_exactly(angle, 0, thresholds).correctly_rounded);
    // Also an entry beyond every threshold, and ones that are not finite.
    const float far = std::bit_cast<float>(std::bit_cast<std::uint32_t>(rounded) + 5);
    for (const float entry : {rounded, std::nextafter(rounded, 2.0F), std::nextafter(rounded, -2.0F), far,
                              std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        if (std::string differs = verdict_differs(angle, entry, thresholds); !differs.empty()) {
            return differs;
        }
    }
    // A threshold at the far entry's error itself, within the bounds of
    // the double sine: a rank that MPFR must decide.
    Verdict quick{};
    sine_table_check::measure({&angle, 1}, {&far, 1}, thresholds, {&quick, 1});
    if (std::string differs = verdict_differs(angle, far, {0.5, 1, 2, quick.error}); !differs.empty()) {
        return "with a threshold at its error, " + differs;
    }
    return {};
}

// The precise sine's error against a sine of 256 bits, relative to it: within
// precise_sine_relative_error; exactly +0 where the sine is 0.
std::string precise_sine_outside_its_bound(Angle angle)
{
    const sine_table::DoubleDouble precise = sine_table::precise_sine(angle);
    const std::optional<double> relative = relative_error(angle, precise.hi, precise.lo, 256);
    if (relative ? *relative > sine_table::precise_sine_relative_error
                 : precise.hi != 0 || precise.lo != 0 || std::signbit(precise.hi)) {
        return relative_error_text(relative);
    }
    return {};
}

// The angles of 2^20 steps of a turn, whose fractions of a turn have the
// most bits of those the layouts take, and of 0.01 degrees.
std::vector<Angle> angles_of(sine_table::AngleSet set)
{
    std::vector<Angle> angles;
    for (std::size_t k = 0; k < sine_table::angle_count(set); ++k) {
        angles.push_back(sine_table::angle_of(set, k));
    }
    return angles;
}

TEST(Reference, PreciseSineWithinItsBound)
{
    for (const auto& angles : {sweep_angles(), nominal_angles(), angles_of(sine_table::AngleSet::turn_of(1 << 20)),
                               angles_of(sine_table::AngleSet::step_of(1, 100))}) {
        for_all(angles, precise_sine_outside_its_bound);
    }
}

// A binary64 entry's verdict from the precise sine is MPFR's: the same
// correctly rounded value and rank, and both errors within 2^-16 ulp of the
// exact one, for the
// correctly rounded entry, its neighbours 1 and 2 ulps away and one far
// off, at 4096 steps of a turn, every 7th nominal angle and the angles of
// 0.01 degrees near 0, 90 and 180, where the sine is small or near a power
// of two.
std::string binary64_verdict_differs(Angle angle)
{
    sine_table::Layout layout;
    layout.format = sine_table::format_named("binary64");
    const std::vector<double> thresholds = {0.5, 1, 2};
    const double rounded = sine_table_check::measure_exactly(layout, angle, 0, thresholds).correctly_rounded;
    const double sine = sine_table::sine(angle);
    for (const double ulps : {0.0, 1.0, -1.0, 2.0, 1e6}) {
        const double entry = rounded + ulps * sine_table::ulp_in(*layout.format, std::fabs(rounded));
        const Verdict exact = sine_table_check::measure_exactly(layout, angle, entry, thresholds);
        const Verdict fast = sine_table_check::layout_verdict(layout, angle, sine, entry, thresholds);
        const double error = sine_table_check::exact_errors(layout, angle, entry).ulps;
        if (std::bit_cast<std::uint64_t>(fast.correctly_rounded) !=
                std::bit_cast<std::uint64_t>(exact.correctly_rounded) ||
            fast.rank != exact.rank || std::fabs(fast.error - error) > 0x1p-16 ||
            std::fabs(exact.error - error) > 0x1p-16) {
            char text[160];
            (void)std::snprintf(text, sizeof text, "entry %.17g: fast %.17g, %.9f ulp, rank %zu; exact %.17g, %.9f ulp",
                                entry, fast.correctly_rounded, fast.error, fast.rank, exact.correctly_rounded,
                                exact.error);
            return text;
        }
    }
    return {};
}

TEST(Reference, Binary64VerdictsAreMpfrs)
{
    std::vector<Angle> angles = angles_of(sine_table::AngleSet::turn_of(4096));
    for (std::size_t k = 0; k < 360000; k += 7) {
        angles.push_back({static_cast<double>(k), sine_table::millidegrees_per_turn});
    }
    for (const std::size_t around : {0, 9000, 18000}) {
        for (std::size_t k = around - std::min<std::size_t>(around, 200); k < around + 200; ++k) {
            angles.push_back(sine_table::angle_of(sine_table::AngleSet::step_of(1, 100), k));
        }
    }
    for_all(angles, binary64_verdict_differs);
}

TEST(Reference, DoubleSineWithinItsBoundOnEverySweepAngle)
{
    for_all(sweep_angles(), sine_outside_its_bound);
}

TEST(Reference, DoubleSineWithinItsBoundOnEveryNominalAngle)
{
    for_all(nominal_angles(), sine_outside_its_bound);
}

TEST(Reference, FastPathAgreesWithMpfrOnEverySweepAngle)
{
    for_all(sweep_angles(), verdicts_differ);
}

TEST(Reference, FastPathAgreesWithMpfrOnEveryNominalAngle)
{
    for_all(nominal_angles(), verdicts_differ);
}

} // namespace

// Integers are rounded as std::round() rounds them, ties away from 0, but
// to +0 in (-0.5, 0]: at ties, next to them, about 2^51 and 2^52, where
// the rounding runs out of fraction bits, and beyond.
TEST(Reference, RoundsHalfAwayAsStdRoundDoes)
{
    std::vector<double> values = {0.5,
                                  1.5,
                                  2.5,
                                  0.49999999999999994,
                                  0x1p52 - 0.5,
                                  0x1p51 + 0.5,
                                  0x1p51 - 0.5,
                                  0x1p52,
                                  0x1p52 + 1,
                                  0x1p53 + 2,
                                  1e300,
                                  0.3,
                                  0.7,
                                  4503599627370495.5,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::denorm_min()};
    for (std::size_t k = 0, count = values.size(); k < count; ++k) {
        values.push_back(-values[k]);
        values.push_back(std::nextafter(values[k], 0.0));
        values.push_back(std::nextafter(values[k], values[k] * 2));
    }
    values.push_back(-0.0);
    for (const double value : values) {
        const double expected = std::round(value) == 0 ? 0.0 : std::round(value);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sine_table::round_half_away(value)),
                  std::bit_cast<std::uint64_t>(expected))
            << value;
    }
}

namespace {

// The vector kernels of each instruction set this CPU has give the same
// verdicts, bit for bit, as the scalar ones, on the correctly rounded entry of
// every angle of both sets and on its neighbours, entries one ulp off: the
// same loop, run a few lanes at a time. Kernels the CPU lacks are a skip that
// says so.
class EachVectorKernels : public testing::TestWithParam<const sine_table_check::VectorKernels*> {
protected:
    void SetUp() override
    {
        const sine_table_check::VectorKernels& kernels = *GetParam();
        if (!sine_table::cpu_has(kernels.needs)) {
            GTEST_SKIP() << "not run: this CPU lacks what the " << kernels.name << " quick verdicts need";
        }
    }
};

bool same_verdict(const Verdict& a, const Verdict& b)
{
    return std::bit_cast<std::uint64_t>(a.correctly_rounded) == std::bit_cast<std::uint64_t>(b.correctly_rounded) &&
           std::bit_cast<std::uint64_t>(a.error) == std::bit_cast<std::uint64_t>(b.error) && a.rank == b.rank &&
           std::bit_cast<std::uint64_t>(a.absolute_error) == std::bit_cast<std::uint64_t>(b.absolute_error);
}

TEST_P(EachVectorKernels, AgreesWithTheScalarOne)
{
    const sine_table_check::VectorKernels& kernels = *GetParam();
    const sine_table_check::VectorKernels& scalar = sine_table_check::vector_kernels().back();
    const std::vector<double> thresholds = {0.5, 1, 2};
    std::size_t differing = 0;
    for (const auto& angles : {sweep_angles(), nominal_angles()}) {
        std::vector<float> entries(angles.size());
        std::transform(angles.begin(), angles.end(), entries.begin(),
                       [](Angle angle) { return static_cast<float>(sine_table::sine(angle)); });
        for (const int ulps : {0, 1, -1, 3}) {
            std::vector<float> shifted(entries);
            for (float& entry : shifted) {
                entry = std::bit_cast<float>(std::bit_cast<std::uint32_t>(entry) + static_cast<std::uint32_t>(ulps));
            }
            std::vector<Verdict> fast(angles.size());
            std::vector<Verdict> reference(angles.size());
            sine_table_check::measure(kernels, angles, shifted, thresholds, fast);
            sine_table_check::measure(scalar, angles, shifted, thresholds, reference);
            for (std::size_t k = 0; k < angles.size(); ++k) {
                if (!same_verdict(fast[k], reference[k]) && ++differing <= 5) {
                    ADD_FAILURE() << describe(angles[k]) << ", entry off by " << ulps << " ulp";
                }
            }
        }
    }
    EXPECT_EQ(differing, 0U);
}

// The same kernels, given the angles as progressions (as the checker gives
// them), make each angle exactly (of the sweep, the nominal angles, 4096
// steps of a turn and steps of 0.01 degree), and the same quick verdicts and
// sines (sines_along, which the other formats take) as from the angles
// themselves.
TEST_P(EachVectorKernels, MakesTheAnglesOfProgressions)
{
    const sine_table_check::VectorKernels& kernels = *GetParam();
    const std::vector<double> thresholds = {0.5, 1, 2};
    std::size_t differing = 0;
    for (const sine_table::AngleSet set :
         {sine_table::AngleSet::sweep, sine_table::AngleSet::nominal, sine_table::AngleSet::turn_of(4096),
          sine_table::AngleSet::step_of(1, 100)}) {
        const unsigned long unit = sine_table::unit_of(set);
        sine_table_check::QuickVerdicts from_progression;
        sine_table_check::QuickVerdicts from_angles;
        std::array<double, sine_table_check::quick_chunk> x{};
        std::array<double, sine_table_check::quick_chunk> entries{};
        std::array<double, sine_table_check::quick_chunk> sines{};
        for (std::size_t start = 0, count = 0; start < sine_table::angle_count(set); start += count) {
            const sine_table::Progression progression = sine_table::progression_at(set, start);
            count = std::min({sine_table_check::quick_chunk, sine_table::angle_count(set) - start, progression.count});
            for (std::size_t k = 0; k < count; ++k) {
                x[k] = sine_table::angle_of(set, start + k).x;
                entries[k] = static_cast<float>(sine_table::sine({x[k], unit}));
            }
            sine_table_check::measure_quickly(kernels, progression, unit, {entries.data(), count}, thresholds,
                                              from_progression);
            sine_table_check::measure_quickly(kernels, {x.data(), count}, unit, {entries.data(), count}, thresholds,
                                              from_angles);
            kernels.sines_along(progression, count, sine_table::detail::unit_scales(unit), sines.data());
            for (std::size_t k = 0; k < count; ++k) {
                const bool same =
                    std::bit_cast<std::uint64_t>(from_progression.x[k]) == std::bit_cast<std::uint64_t>(x[k]) &&
                    std::bit_cast<std::uint64_t>(from_progression.sine[k]) ==
                        std::bit_cast<std::uint64_t>(from_angles.sine[k]) &&
                    std::bit_cast<std::uint64_t>(sines[k]) == std::bit_cast<std::uint64_t>(from_angles.sine[k]) &&
                    std::bit_cast<std::uint64_t>(from_progression.error[k]) ==
                        std::bit_cast<std::uint64_t>(from_angles.error[k]);
                if (!same && ++differing <= 5) {
                    ADD_FAILURE() << describe({x[k], unit}) << ": made " << from_progression.x[k];
                }
            }
        }
    }
    EXPECT_EQ(differing, 0U);
}

// Its tallies of values against sines, at angles given or along
// progressions, are the scalar kernels', on values a few ulps of binary32
// either side of the bound of 4, and NaNs, at every angle of both sets and
// a quarter turn on.
TEST_P(EachVectorKernels, TalliesAsTheScalarOne)
{
    const sine_table_check::VectorKernels& kernels = *GetParam();
    const sine_table_check::VectorKernels& scalar = sine_table_check::vector_kernels().back();
    std::size_t differing = 0;
    std::uint32_t seed = 26;
    for (const sine_table::AngleSet set : {sine_table::AngleSet::sweep, sine_table::AngleSet::nominal}) {
        const unsigned long unit = sine_table::unit_of(set);
        for (const double add : {0.0, static_cast<double>(unit) / 4}) {
            for (const sine_table_check::Closeness closeness :
                 {sine_table_check::Closeness{0x1p-126, 0x1p-21, 0, false},
                  sine_table_check::Closeness{0x1p-126, 0x1p-21, 0x1p-18, false}}) {
                const sine_table_check::SineTarget target{add, sine_table::detail::unit_scales(unit), -1};
                std::array<double, sine_table_check::quick_chunk> x{};
                std::array<double, sine_table_check::quick_chunk> values{};
                for (std::size_t start = 0, count = 0; start < sine_table::angle_count(set); start += count) {
                    const sine_table::Progression progression = sine_table::progression_at(set, start);
                    count = std::min({x.size(), sine_table::angle_count(set) - start, progression.count});
                    for (std::size_t k = 0; k < count; ++k) {
                        x[k] = sine_table::angle_of(set, start + k).x;
                        seed = seed * 1664525 + 1013904223;
                        const auto entry = static_cast<float>(-sine_table::sine({x[k] + add, unit}));
                        const std::uint32_t ulps = (seed >> 24) % 7;
                        values[k] = (seed >> 16) % 97 == 0 ? std::nan("")
                                                           : std::bit_cast<float>(std::bit_cast<std::uint32_t>(entry) +
                                                                                  ulps - 3 * ((seed >> 8) & 1));
                    }
                    const sine_table_check::Tally expected =
                        scalar.tally_at(x.data(), values.data(), count, target, closeness);
                    for (const sine_table_check::Tally tally :
                         {kernels.tally_at(x.data(), values.data(), count, target, closeness),
                          kernels.tally_along(progression, values.data(), count, target, closeness)}) {
                        if ((tally.finite != expected.finite || tally.close != expected.close) && ++differing <= 5) {
                            ADD_FAILURE() << "entries " << start << " to " << start + count - 1 << " + " << add << ": "
                                          << tally.close << " of " << tally.finite << ", not " << expected.close
                                          << " of " << expected.finite;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(differing, 0U);
}

// It finds where the bits of a value first are among some values, as
// std::find does for values that are not zeros, in a block of its lanes, past
// one, or after the last whole block; and the last of them where the value
// is not there, but a NaN and its neighbour are.
TEST_P(EachVectorKernels, FindsTheFirstOfAValue)
{
    const sine_table_check::VectorKernels& kernels = *GetParam();
    constexpr double value = 0.4375;
    for (const std::size_t count : std::array<std::size_t, 7>{1, 15, 16, 17, 33, 255, 256}) {
        for (std::size_t at = 0; at <= count; ++at) {
            // NaNs and a near miss around it, and the value again after it.
            std::vector<double> values(count, std::nan(""));
            for (std::size_t k = 0; k < count; k += 3) {
                values[k] = std::nextafter(value, 1.0);
            }
            if (at < count) {
                values[at] = value;
                values[count - 1] = value;
            }
            const auto found =
                static_cast<std::size_t>(std::find(values.begin(), values.end(), value) - values.begin());
            EXPECT_EQ(kernels.first_of(values.data(), value, count), std::min(found, count - 1))
                << count << " values, the value at " << at;
        }
    }
}

// Its settling of the entries of other formats agrees, bit for bit, with
// the scalar kernels' and with layout_verdict(), entry by entry; and every
// verdict it settles is MPFR's: the same correctly rounded value, an exact
// error within the first threshold and within 2^-16 of the settled one. On
// the correctly rounded entries and their neighbours, 1 and 2 ulps or
// LSB away, of binary16, bfloat16 and integer layouts that saturate, are
// offset, are large (2^24 - 1, and 2^31 - 1 with an offset of 2^31) and
// have ties (3 sin 30 degrees is 1.5), at 4096 and at 12 steps of a turn.
TEST_P(EachVectorKernels, SettlesOtherFormatsAsMpfrDoes)
{
    const sine_table_check::VectorKernels& kernels = *GetParam();
    const sine_table_check::VectorKernels& scalar = sine_table_check::vector_kernels().back();
    struct Family {
        const char* format;
        double scale;
        double offset;
    };
    const std::vector<double> thresholds = {0.5, 1, 2};
    std::size_t differing = 0;
    std::size_t settled_in_all = 0;
    for (const Family family :
         {Family{"int16", 32767, 0}, Family{"q15", 32768, 0}, Family{"uint8", 127, 128}, Family{"uint16", 2047, 2048},
          Family{"int32", 16777215, 0}, Family{"uint32", 2147483647.0, 2147483648.0}, Family{"int8", 3, 0},
          Family{"binary16", 1, 0}, Family{"bfloat16", 1, 0}}) {
        for (const std::uint64_t steps : {4096U, 12U}) {
            sine_table::Layout layout;
            layout.angles = sine_table::AngleSet::turn_of(steps);
            layout.format = sine_table::format_named(family.format);
            layout.scale = family.scale;
            layout.offset = family.offset;
            const bool integer = layout.format->integer;
            const unsigned long unit = sine_table::unit_of(layout.angles);
            std::array<double, sine_table_check::quick_chunk> sines{};
            std::array<double, sine_table_check::quick_chunk> entries{};
            for (std::size_t start = 0, count = 0; start < steps; start += count) {
                const sine_table::Progression progression = sine_table::progression_at(layout.angles, start);
                count = std::min({sine_table_check::quick_chunk, steps - start, progression.count});
                kernels.sines_along(progression, count, sine_table::detail::unit_scales(unit), sines.data());
                for (const double off : {0.0, 1.0, -1.0, 2.0}) {
                    for (std::size_t k = 0; k < count; ++k) {
                        const Angle angle{progression.x(static_cast<int>(k)), unit};
                        const double rounded =
                            sine_table_check::measure_exactly(layout, angle, 0, thresholds).correctly_rounded;
                        entries[k] = integer ? std::clamp(rounded + off, layout.format->least, layout.format->most)
                                             : rounded + off * sine_table::ulp_in(*layout.format, std::fabs(rounded));
                    }
                    sine_table_check::SettledVerdicts fast{};
                    sine_table_check::SettledVerdicts reference{};
                    for (const auto& [which, verdicts] : {std::pair{&kernels, &fast}, std::pair{&scalar, &reference}}) {
                        if (integer) {
                            which->settle_integers(sines.data(), entries.data(), count,
                                                   sine_table_check::integer_target(layout), thresholds[0], *verdicts);
                        } else {
                            which->settle_floats(sines.data(), entries.data(), count,
                                                 sine_table_check::float_target(layout), thresholds[0], *verdicts);
                        }
                    }
                    settled_in_all += fast.settled_count;
                    for (std::size_t k = 0; k < count; ++k) {
                        const Angle angle{progression.x(static_cast<int>(k)), unit};
                        const Verdict exact = sine_table_check::measure_exactly(layout, angle, entries[k], thresholds);
                        const Verdict one =
                            sine_table_check::layout_verdict(layout, angle, sines[k], entries[k], thresholds);
                        const bool settled = fast.error[k] >= 0;
                        const Verdict quick{fast.correctly_rounded[k], fast.error[k], 0, fast.absolute_error[k]};
                        const bool same =
                            std::bit_cast<std::uint64_t>(fast.error[k]) ==
                                std::bit_cast<std::uint64_t>(reference.error[k]) &&
                            std::bit_cast<std::uint64_t>(fast.correctly_rounded[k]) ==
                                std::bit_cast<std::uint64_t>(reference.correctly_rounded[k]) &&
                            (!settled ||
                             (same_verdict(quick, one) && one.correctly_rounded == exact.correctly_rounded &&
                              exact.rank == 0 && std::fabs(quick.error - exact.error) <= 0x1p-16));
                        if (!same && ++differing <= 5) {
                            ADD_FAILURE() << family.format << " scaled by " << family.scale << ", " << describe(angle)
                                          << ", entry " << entries[k] << ": settled " << settled << ", "
                                          << fast.correctly_rounded[k] << " and " << fast.error[k] << "; exact "
                                          << exact.correctly_rounded << " and " << exact.error;
                        }
                    }
                    EXPECT_EQ(fast.settled_count, reference.settled_count);
                    EXPECT_EQ(fast.correctly_rounded_count, reference.correctly_rounded_count);
                }
            }
        }
    }
    EXPECT_EQ(differing, 0U);
    // Nearly all correctly rounded entries, a quarter of the whole, settle.
    EXPECT_GT(settled_in_all, 9 * 4108 / 5);
}

std::vector<const sine_table_check::VectorKernels*> all_vector_kernels()
{
    std::vector<const sine_table_check::VectorKernels*> kernel_sets;
    for (const auto& kernels : sine_table_check::vector_kernels()) {
        kernel_sets.push_back(&kernels);
    }
    return kernel_sets;
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, EachVectorKernels, testing::ValuesIn(all_vector_kernels()),
                         [](const testing::TestParamInfo<const sine_table_check::VectorKernels*>& info) {
                             return std::string(info.param->name);
                         });

} // namespace
