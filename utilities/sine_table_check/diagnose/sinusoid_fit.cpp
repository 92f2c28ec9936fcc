/*
 * Turns sampled values into candidate readings of a sine table. The sines and cosines from
 * waves_of stand in the order of the sampled indices, and the values must follow that same order,
 * as the fits pair them by position. robust_fit solves through fit_of, blanks outliers with NaN
 * and solves again; fits_closely then judges a fit by its median distance, and phases_of turns the
 * ratio of its two coefficients into functions, signs and shifts.
 */
#include "sine_table_check/diagnose/sinusoid_fit.hpp"

#include "sine_table/sine.hpp"
#include "sine_table_check/diagnose/explains.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace sine_table_check::recognition {

Waves waves_of(const AngleSet& angles, const std::vector<std::size_t>& k)
{
    Waves waves;
    waves.sines.reserve(k.size());
    waves.cosines.reserve(k.size());
    const double quarter = static_cast<double>(sine_table::unit_of(angles)) / 4;
    // Along a run of consecutive entries of evenly spaced angles, each sine
    // and cosine is the one before turned by a step, a few rounding errors
    // of a double apart (the sample is runs of 8): far below what the
    // judging tells apart, and an eighth of the sines to work out.
    const double step = step_radians(angles);
    const double cosine_of_step = std::cos(step);
    const double sine_of_step = std::sin(step);
    const bool even = angles.kind != AngleSet::Kind::sweep;
    // One entry worked out directly and seven turned from it: the count restarts the recurrence
    // even in a longer run, so its rounding errors never build up past seven steps.
    constexpr std::size_t most_turned = 7;
    std::size_t turned = 0;
    for (std::size_t j = 0; j < k.size(); ++j) {
        if (even && j > 0 && k[j] == k[j - 1] + 1 && turned < most_turned) {
            // Both old values are taken before either is appended, since the new cosine needs the
            // old sine.
            const double s = waves.sines.back();
            const double c = waves.cosines.back();
            waves.sines.push_back(s * cosine_of_step + c * sine_of_step);
            waves.cosines.push_back(c * cosine_of_step - s * sine_of_step);
            ++turned;
            continue;
        }
        const sine_table::Angle angle = sine_table::angle_of(angles, k[j]);
        waves.sines.push_back(sine_table::sine(angle));
        waves.cosines.push_back(sine_table::sine({angle.x + quarter, angle.unit}));
        turned = 0;
    }
    return waves;
}

std::optional<Fit> fit_of(const std::vector<double>& values, const Waves& waves)
{
    // The normal equations of (sin, cos, 1), solved by Cramer's rule.
    double ss = 0;
    double sc = 0;
    double cc = 0;
    double s1 = 0;
    double c1 = 0;
    double n = 0;
    double sv = 0;
    double cv = 0;
    double v1 = 0;
    for (std::size_t j = 0; j < values.size(); ++j) {
        const double v = values[j];
        // A single NaN or infinity would spoil every sum; robust_fit also relies on this skip to
        // leave entries out.
        if (!std::isfinite(v)) {
            continue;
        }
        const double s = waves.sines[j];
        const double c = waves.cosines[j];
        ss += s * s;
        sc += s * c;
        cc += c * c;
        s1 += s;
        c1 += c;
        n += 1;
        sv += s * v;
        cv += c * v;
        v1 += v;
    }
    auto det = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det(ss, sc, s1, sc, cc, c1, s1, c1, n);
    // The determinant is 0 where the samples can't tell the three terms apart, as when all share
    // one angle; the negated test catches NaN too.
    if (!(std::fabs(d) > 0) || n < static_cast<double>(fewest_judged)) {
        return std::nullopt;
    }
    // Each coefficient is the determinant with its own column replaced by (sv, cv, v1), over d.
    const Fit fit{det(sv, sc, s1, cv, cc, c1, v1, c1, n) / d, det(ss, sv, s1, sc, cv, c1, s1, v1, n) / d,
                  det(ss, sc, sv, sc, cc, cv, s1, c1, v1) / d};
    if (!std::isfinite(fit.a) || !std::isfinite(fit.b) || !std::isfinite(fit.offset)) {
        return std::nullopt;
    }
    return fit;
}

std::optional<Fit> robust_fit(std::vector<double> values, const Waves& waves)
{
    const auto fit = fit_of(values, waves);
    if (!fit) {
        return fit;
    }
    // A quarter of the fitted amplitude: near 127 that is about 32, so an entry of -128 where 128
    // is due falls well outside, while rounding errors stay in.
    const double far = 0.25 * std::hypot(fit->a, fit->b);
    bool dropped = false;
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (std::fabs(values[j] - (fit->a * waves.sines[j] + fit->b * waves.cosines[j] + fit->offset)) > far) {
            values[j] = std::nan("");
            dropped = true;
        }
    }
    return dropped ? fit_of(values, waves) : fit;
}

bool fits_closely(const Fit& fit, double amplitude, bool integer, const std::vector<double>& values, const Waves& waves)
{
    std::vector<double> distances;
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (std::isfinite(values[j])) {
            distances.push_back(
                std::fabs(values[j] - (fit.a * waves.sines[j] + fit.b * waves.cosines[j] + fit.offset)));
        }
    }
    if (distances.empty()) {
        return false;
    }
    // With an even count this is the upper of the two middle distances: of 10, the sixth smallest.
    const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    constexpr double within = 0.01;
    // The floor of 1 matters for small integer scales: at amplitude 50, 1% is only 0.5, less than
    // one step.
    return *middle <= std::max(within * amplitude, integer ? 1.0 : 0.0);
}

double step_radians(const AngleSet& angles)
{
    return 2 * std::numbers::pi * static_cast<double>(sine_table::integer_step(angles)) /
           static_cast<double>(sine_table::unit_of(angles));
}

std::vector<Phase> phases_of(const Fit& fit, const AngleSet& angles)
{
    std::vector<Phase> phases;
    // a sin x + b cos x is a sine of amplitude hypot(a, b) running ahead by this phase.
    const double phase = std::atan2(fit.b, fit.a);
    const double quarters = std::round(phase / (std::numbers::pi / 2));
    // Rounding gives -2 to 2; this maps -1 to 3, and both -2 and 2 to 2, as half a turn either way
    // is the same.
    const int quarter = (static_cast<int>(quarters) + 4) % 4;
    constexpr double near = 0.01;
    // In a fine table a small shift also passes: at 1024 steps a turn, one step is 0.0061 radians,
    // so both the plain sine and the shift are returned for the caller to judge.
    if (std::fabs(phase - quarters * std::numbers::pi / 2) < near) {
        constexpr std::array<Phase, 4> whole = {{{Function::sine, 1, 0, false},
                                                 {Function::cosine, 1, 0, false},
                                                 {Function::sine, -1, 0, false},
                                                 {Function::cosine, -1, 0, false}}};
        phases.push_back(whole[static_cast<std::size_t>(quarter)]);
    }
    if (angles.kind == AngleSet::Kind::sweep) {
        return phases;
    }
    const double steps = phase / step_radians(angles);
    const double shift = std::round(steps);
    // At 256 steps a turn a step is 0.0245 radians, so a phase of 0.0736 is 3 steps: entry k holds
    // the sine of angle k + 3.
    if (quarter == 0 && shift != 0 && std::fabs(shift) <= slip::most_shift && std::fabs(steps - shift) < 0.1) {
        phases.push_back({Function::sine, 1, static_cast<int>(shift), false});
    }
    // Not held to the 0.01 above, as descending order puts the phase a step past the half turn,
    // 0.0245 radians at 256 steps.
    if (quarter == 2) {
        phases.push_back({Function::sine, 1, 0, true});
    }
    return phases;
}

} // namespace sine_table_check::recognition
