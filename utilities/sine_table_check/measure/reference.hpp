// The exact reference of the check: an entry's correctly rounded value in
// its layout (the sine of its angle rounded to its floating-point format,
// or the integer nearest to scale * sine + offset, saturated), and its
// error against the exact sine, in ulps of its format or units of 1 (LSB):
//
//   error = |entry - sin a| / ulp(sin a),  ulp(y) = 2^(max(E, emin) - p + 1)
//   for 2^E <= |y| < 2^(E+1), and at 0 the least subnormal's (binary32:
//   p = 24, emin = -126, ulp(0) = 2^-149); or |entry - round(S sin a + O)|.
//
// MPFR's mpfr_sinu gives the sine of a fraction of a turn exactly rounded to
// any precision: at a format's precision its correctly rounded value, with
// more bits the error. It takes about 1.4 us a sine, so a verdict starts
// from the double of sine_table::sine(), within 2^-48 of its size, a chunk
// at a time in vector lanes (quick_verdicts.hpp for binary32,
// settled_verdicts.hpp for the integers and the narrower floats), or for
// binary64, whose rounding the double cannot decide, from the double-double
// sine (sine_table/precise_sine.hpp). Every format's verdict is then one
// function's, from the bounds its sine gives its error: where they do not
// settle it (the sine within their width of a rounding boundary or a power
// of two, the error within it of a threshold, the sine exactly 0), MPFR
// decides.
#ifndef SINE_TABLE_CHECK_MEASURE_REFERENCE_HPP
#define SINE_TABLE_CHECK_MEASURE_REFERENCE_HPP

#include "sine_table/exact.hpp"
#include "sine_table/layout.hpp"
#include "sine_table/precise_sine.hpp"
#include "sine_table/sine.hpp"
#include "sine_table_check/measure/quick_verdicts.hpp"

#include <mpfr.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace sine_table_check {

using sine_table::Angle;
using sine_table::angle_count;
using sine_table::angle_of;
using sine_table::AngleSet;
using sine_table::degrees_of;

// The verdict on an entry. Its error is in ulps of its format, or for an
// integer format in units of 1 (LSB) of round(scale * sine + offset),
// saturated.
struct Verdict {
    // What the entry should hold.
    double correctly_rounded;
    // For binary32, within 2^-24 ulp and 2^-52 of itself of the exact error
    // (so within 2^-19 below 2^32 ulps); for the other formats within 2^-16
    // ulp or LSB; infinite for an entry that is not finite.
    double error;
    // How many of the thresholds the exact error exceeds.
    std::size_t rank;
    // |entry - sin a|, with an integer entry's sine (entry - offset) /
    // scale, within 2^-24 ulp(sin a) and 2^-52 of itself for binary32 and
    // 2^-46 for the others; infinite where the error is.
    double absolute_error;
};

// The verdict on entry at angle, from MPFR alone: of a binary32 entry, or of
// an entry of the layout's format.
Verdict measure_exactly(Angle angle, float entry, Thresholds thresholds);
Verdict measure_exactly(const sine_table::Layout& layout, Angle angle, double entry, Thresholds thresholds);

// The verdict on an entry of the layout's format (not binary32, which
// measure() judges a chunk at a time), from sine, the angle's double sine,
// where that decides, else from MPFR.
Verdict layout_verdict(const sine_table::Layout& layout, Angle angle, double sine, double entry, Thresholds thresholds);

// The same for a binary64 entry, from the angle's precise sine
// (sine_table/precise_sine.hpp), which the lanes give a chunk at a time.
Verdict precise_verdict(const sine_table::Layout& layout, Angle angle, const sine_table::DoubleDouble& precise,
                        double entry, Thresholds thresholds);

// The verdicts on entries[k] at angles[k], into verdicts[k], for every k: the
// same as measure_exactly's, the error within the same bounds, from a
// double-precision sine where it decides, else from MPFR. (For the tests,
// which hold the quick verdicts to the exact ones: the checker measures a
// chunk at a time with measure_quickly.)
void measure(std::span<const Angle> angles, std::span<const float> entries, Thresholds thresholds,
             std::span<Verdict> verdicts);

// The same with those kernels, which the CPU must have.
void measure(const VectorKernels& kernels, std::span<const Angle> angles, std::span<const float> entries,
             Thresholds thresholds, std::span<Verdict> verdicts);

// measure() in two steps, for who counts the settled verdicts apart from the
// others: the quick verdicts of at most quick_chunk entries at angles x[k] /
// unit of a turn, every verdict that the bounds settle or rank; then each
// entry's verdict, from quick where ranked, else as measure() gives it.
// far_off says that few verdicts are likely to settle, as in a chunk after
// one where few did: they are then ranked in the same pass.
void measure_quickly(const VectorKernels& kernels, std::span<const double> x, unsigned long unit,
                     std::span<const double> entries, Thresholds thresholds, QuickVerdicts& quick,
                     bool far_off = false);
// The same for the angles of a progression, as many as the entries (at most
// its count and quick_chunk), which it puts in quick.x.
void measure_quickly(const VectorKernels& kernels, const sine_table::Progression& angles, unsigned long unit,
                     std::span<const double> entries, Thresholds thresholds, QuickVerdicts& quick,
                     bool far_off = false);
Verdict verdict_of(const QuickVerdicts& quick, std::size_t k, Angle angle, double entry, Thresholds thresholds);

// Frees what MPFR keeps for the calling thread (its constants, such as pi),
// which a thread that measured must do before it ends: MPFR's caches are its
// own for each thread, and would otherwise be lost with it. (For the tests'
// threads, which end: the checker's helpers last until the process does.)
void free_thread_caches();

using sine_table::Mpfr;

// How far the exact absolute error of an entry may be from its verdict's:
// for binary32, where ulp(correctly rounded) is at least ulp(sin a), 2^-24
// of that ulp and 2^-51 of itself; for the others 2^-46, the sine being at
// most 1, and 2^-50 of itself.
double absolute_error_bound(const sine_table::Layout& layout, const Verdict& verdict);

// An entry's exact error, in ulps (or LSB) of its format, for the figures
// that need more digits than a verdict's double holds (from 2^32 ulps on):
// from a sine of 64 bits or more (128 for binary64), within 2^-41 of itself
// of the exact error where that is 2^32 or more.
class ExactError {
public:
    ExactError(const sine_table::Layout& layout, Angle angle, double entry);

    // As "%.*f" prints it, with that many decimals, and as "%.*e" does.
    [[nodiscard]] std::string fixed(int decimals) const;
    [[nodiscard]] std::string scientific(int decimals) const;

private:
    mutable Mpfr error_{2};
};

// An entry's absolute error |entry - sin a| (an integer's sine is (entry -
// offset) / scale), entry finite, from a sine of 256 bits, as "%.*g" prints
// it with digits significant digits: an entry differs from a sine that is
// not exact by far more than 2^-256 of it.
std::string exact_absolute_error(const sine_table::Layout& layout, Angle angle, double entry, int digits);

// The error of entry (finite) at angle, in ulps (or LSB) and absolute, each
// the exact one rounded to the nearest double: what a program reading the
// figures gets back whole.
struct ExactErrors {
    double ulps;
    double absolute;
};
ExactErrors exact_errors(const sine_table::Layout& layout, Angle angle, double entry);

} // namespace sine_table_check

#endif
