// The fit of a reading of a table to the sines and cosines of an angle set,
// for recognition (layouts.cpp): values ~ a sin + b cos + offset by least
// squares, made again without the entries far from it, whether the values
// lie close to it, and what its phase says the entries hold.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_SINUSOID_FIT_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_SINUSOID_FIT_HPP

#include "sine_table/angles.hpp"
#include "sine_table_check/diagnose/slip.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace sine_table_check::recognition {

using sine_table::AngleSet;
using slip::Function;

// The sampled entries' sines and cosines under an angle set.
struct Waves {
    std::vector<double> sines;
    std::vector<double> cosines;
};

// The sines and cosines of entries k of the set.
Waves waves_of(const AngleSet& angles, const std::vector<std::size_t>& k);

// values ~ a sin + b cos + offset, fitted by least squares.
struct Fit {
    double a;
    double b;
    double offset;
};

// The fit of the finite values, where there are enough of them.
std::optional<Fit> fit_of(const std::vector<double>& values, const Waves& waves);

// The fit, made again without the values far from it: a wrapped entry (-128
// where 128 is due) pulls a least-squares fit off every other entry.
std::optional<Fit> robust_fit(std::vector<double> values, const Waves& waves);

// Whether the fit lies close to the values: their median distance from it
// within 1% of the amplitude, or 1 of an integer's coarse steps. Under a
// wrong angle set the values are no sinusoid of the angles, and lie far
// from any fit; a few wrapped entries do not move the median.
bool fits_closely(const Fit& fit, double amplitude, bool integer, const std::vector<double>& values,
                  const Waves& waves);

// The functions of the angle that a fit's phase says: the sine, the cosine,
// either negated, where the phase is a whole quarter turn; the sine of the
// angle a few steps on, a shift, where it is a few steps; and near a half
// turn, the sines in descending order, which are the negated sines of the
// angles one step on (or none, with the wave's end). Each with its sign,
// the slip's scale.
struct Phase {
    Function function;
    double sign;
    int shift;
    bool descending;
};

// The angle between a set's neighbouring angles, in radians.
double step_radians(const AngleSet& angles);

// What the fit's phase says the entries hold, as Phases.
std::vector<Phase> phases_of(const Fit& fit, const AngleSet& angles);

} // namespace sine_table_check::recognition

#endif
