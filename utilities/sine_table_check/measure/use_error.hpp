// The function a table makes, as a maker's code reads it through a phase
// accumulator (sine_table/table_use.hpp), against the exact sine of each
// phase: its largest error and where, and its RMS error over every phase of
// the turn. The same for the correctly rounded table of the layout, for the
// best one for the use, rounded to the format (make_sintab --for), and for
// the method alone (entries of infinite precision); and with --tone, the
// spectrum of a tone read from the table.
//
// Each step i of the turn is a segment: entries a and b, at angles t_i and
// t_i + h, and the phases that read it, at fractions f = c + k d of the
// step (k = 0 to n - 1). Against the sine, the error of linear
// interpolation at f is
//
//   e(f) = a + f (b - a) - sin(t_i + f h)
//        = da + f (db - da) + S A(f) + C B(f),
//
// da and db the entries' errors at the segment's ends, S and C the sine
// and cosine of t_i, A(f) = 1 - cos(fh) - f (1 - cos h) and B(f) = f sin h
// - sin(fh) the exact chord's own error, the same in every segment. With
// nearest, e(f) = da + S (1 - cos fh) - C sin fh. So e = v . phi(f), v a
// segment's four numbers and phi four functions of f alone, and
//
// - the sum of e^2 over the segment's phases is v' M v, M the sums of
//   phi phi' over the phases: exact sums where a segment has a few
//   thousand phases, else the Euler-Maclaurin formula (an integral by
//   Gauss-Legendre quadrature and the ends' corrections, whose next term is
//   below 2^-50 of the sum); M is the same for every segment where W is a
//   power of two;
// - |e| is largest at the segment's first or last phase or at a phase
//   beside a root of e', where cos(t_i + f h) = (b - a) / h (linear) or
//   t_i + f h is 90 or 270 degrees (nearest): e is monotonic between them.
//
// With binary32 arithmetic, each phase's a + f * (b - a) is rounded as float
// code rounds it, and every phase of the turn is evaluated.
#ifndef SINE_TABLE_CHECK_MEASURE_USE_ERROR_HPP
#define SINE_TABLE_CHECK_MEASURE_USE_ERROR_HPP

#include "sine_table/entries.hpp"
#include "sine_table_check/read/options.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sine_table_check {

// The error of the function of one table: in units of the sine, absolute.
struct UseError {
    double max_error = 0;
    // Where it lies: the phase, and its angle in degrees.
    std::uint64_t phase = 0;
    double degrees = 0;
    double rms_error = 0;
};

// A tone of K cycles in a record of L samples read from the table: its
// spectrum's figures, in dB relative to the tone (dBc), and the spectrum
// itself in dBc, bin k for k cycles a record (0 to L / 2), for the plot.
struct ToneFigures {
    double sfdr_dbc = 0;
    std::uint64_t spur_bin = 0;
    // The first harmonic that falls in the spur's bin, or 0.
    unsigned spur_harmonic = 0;
    double thd_db = 0;
    double sinad_db = 0;
    std::vector<float> spectrum_dbc;
};

// The table's function's error over the turn, for the plot: the least and
// the largest (signed) in each half degree.
struct ErrorEnvelope {
    static constexpr std::size_t bins = 720;
    std::vector<double> low = std::vector<double>(bins, 0);
    std::vector<double> high = std::vector<double>(bins, 0);
};

struct UseFigures {
    std::uint64_t steps = 0;
    UseError table;
    ErrorEnvelope envelope;
    UseError correctly_rounded;
    UseError best_table;
    UseError method;
    std::optional<ToneFigures> tone;
};

// The figures of --use for the table's entries in entries, which holds them
// all.
UseFigures measure_use(const Options& options, const sine_table::Entries& entries);

} // namespace sine_table_check

#endif
