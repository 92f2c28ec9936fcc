#include "sine_table_check/measure/use_error.hpp"

#include "sine_table/exact.hpp"
#include "sine_table/precise_sine.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"
#include "sine_table_check/measure/parallel.hpp"
#include "sine_table_check/measure/table_function.hpp"
#include "sine_table_check/measure/tone_figures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace sine_table_check {

namespace {

using sine_table::Use;

__extension__ typedef unsigned __int128 Wide;

// The phases of step i of W: fractions f = c + k d of the step, k = 0 to
// n - 1, from phase first on. offset is c in units of 2^-B, which with n
// tells the steps whose phases fall alike.
struct Grid {
    double c;
    double d;
    std::uint64_t n;
    std::uint64_t first;
    std::uint64_t offset;
};

Grid grid_of(std::uint64_t i, std::uint64_t steps, int phase_bits)
{
    const Wide turn = Wide{1} << phase_bits;
    const Wide start = Wide{i} * turn;
    const Wide first = (start + steps - 1) / steps;
    const Wide next = (start + turn + steps - 1) / steps;
    const auto offset = static_cast<std::uint64_t>(first * steps - start);
    const auto whole = static_cast<double>(turn);
    return {static_cast<double>(offset) / whole, static_cast<double>(steps) / whole,
            static_cast<std::uint64_t>(next - first), static_cast<std::uint64_t>(first), offset};
}

using Vector = std::array<double, 4>;
using Moments = std::array<double, 16>;

double dot(const Vector& x, const Vector& y)
{
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3];
}

// The functions of f that a segment's error is made of (the header's phi),
// and their derivatives.
class Basis {
public:
    Basis(Use use, std::uint64_t steps)
        : use_(use), h_(2 * std::numbers::pi / static_cast<double>(steps)), sin_h_(std::sin(h_)),
          sag_(2 * square(std::sin(h_ / 2)))
    {}

    [[nodiscard]] double h() const
    {
        return h_;
    }

    // 1 - cos(fh) = 2 sin^2(fh / 2), without the cancellation.
    [[nodiscard]] Vector at(double f) const
    {
        const double versine = 2 * square(std::sin(f * h_ / 2));
        const double sine = std::sin(f * h_);
        if (use_ == Use::nearest) {
            return {1, versine, -sine, 0};
        }
        return {1, f, versine - f * sag_, f * sin_h_ - sine};
    }

    [[nodiscard]] Vector slope(double f) const
    {
        const double sine = std::sin(f * h_);
        const double cosine = std::cos(f * h_);
        if (use_ == Use::nearest) {
            return {0, h_ * sine, -h_ * cosine, 0};
        }
        return {0, 1, h_ * sine - sag_, sin_h_ - h_ * cosine};
    }

private:
    static double square(double x)
    {
        return x * x;
    }

    Use use_;
    double h_;
    double sin_h_;
    double sag_;
};

// Gauss-Legendre's nodes and weights on [-1, 1], by Newton's method on the
// Legendre polynomial: exact for polynomials of degree 2 * order - 1.
struct Quadrature {
    static constexpr int order = 24;
    std::array<double, order> nodes{};
    std::array<double, order> weights{};

    Quadrature()
    {
        for (int i = 0; i < order / 2; ++i) {
            double z = std::cos(std::numbers::pi * (i + 0.75) / (order + 0.5));
            double derivative = 1;
            for (int iteration = 0; iteration < 100; ++iteration) {
                double p1 = 1;
                double p2 = 0;
                for (int j = 1; j <= order; ++j) {
                    const double p3 = p2;
                    p2 = p1;
                    p1 = ((2.0 * j - 1) * z * p2 - (j - 1.0) * p3) / j;
                }
                derivative = order * (z * p1 - p2) / (z * z - 1);
                const double moved = z - p1 / derivative;
                const bool settled = std::fabs(moved - z) < 1e-16;
                z = moved;
                if (settled) {
                    break;
                }
            }
            const double weight = 2 / ((1 - z * z) * derivative * derivative);
            nodes[i] = -z;
            nodes[order - 1 - i] = z;
            weights[i] = weights[order - 1 - i] = weight;
        }
    }
};

void add_outer(Moments& sums, const Vector& x, const Vector& y, double weight)
{
    for (int p = 0; p < 4; ++p) {
        for (int q = 0; q < 4; ++q) {
            sums[4 * p + q] += weight * x[p] * y[q];
        }
    }
}

// The sums of phi phi' over a grid's phases: each phase where there are a
// few thousand; else by Euler-Maclaurin, sum g(c + k d) = (1/d) integral
// of g from the first to the last + (g(first) + g(last)) / 2 + d / 12
// (g'(last) - g'(first)), with g = phi phi'.
Moments moments_of(const Grid& grid, const Basis& basis)
{
    constexpr std::uint64_t summed_directly = 4096;
    Moments sums{};
    if (grid.n <= summed_directly) {
        for (std::uint64_t k = 0; k < grid.n; ++k) {
            const Vector phi = basis.at(grid.c + static_cast<double>(k) * grid.d);
            add_outer(sums, phi, phi, 1);
        }
        return sums;
    }
    static const Quadrature quadrature;
    const double first = grid.c;
    const double last = grid.c + static_cast<double>(grid.n - 1) * grid.d;
    const double middle = (first + last) / 2;
    const double half = (last - first) / 2;
    for (int j = 0; j < Quadrature::order; ++j) {
        const Vector phi = basis.at(middle + half * quadrature.nodes[j]);
        add_outer(sums, phi, phi, quadrature.weights[j] * half / grid.d);
    }
    const Vector at_first = basis.at(first);
    const Vector at_last = basis.at(last);
    add_outer(sums, at_first, at_first, 0.5);
    add_outer(sums, at_last, at_last, 0.5);
    // (phi phi')' = phi' phi' + phi phi'', both orders.
    const Vector slope_first = basis.slope(first);
    const Vector slope_last = basis.slope(last);
    const double end = grid.d / 12;
    add_outer(sums, slope_last, at_last, end);
    add_outer(sums, at_last, slope_last, end);
    add_outer(sums, slope_first, at_first, -end);
    add_outer(sums, at_first, slope_first, -end);
    return sums;
}

double quadratic_form(const Moments& sums, const Vector& v)
{
    double total = 0;
    for (int p = 0; p < 4; ++p) {
        for (int q = 0; q < 4; ++q) {
            total += v[p] * sums[4 * p + q] * v[q];
        }
    }
    return total;
}

// The sines and cosines of the turn's steps: the sines as double-doubles,
// which an entry's error is taken from, and the cosines as doubles, which
// only scale a chord's small error.
struct StepSines {
    std::vector<sine_table::DoubleDouble> sines;
    std::vector<double> cosines;

    explicit StepSines(std::uint64_t steps) : sines(steps + 1), cosines(steps)
    {
        const auto unit = static_cast<unsigned long>(steps);
        sines[steps] = {0, 0};
        (void)in_parallel(steps, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                sines[i] = sine_table::precise_sine({static_cast<double>(i), unit});
                cosines[i] = sine_table::sine({static_cast<double>(4 * i + steps), 4 * unit});
            }
            return 0;
        });
    }
};

// The error of value from the exact sine s = hi + lo.
double error_from(double value, const sine_table::DoubleDouble& sine)
{
    return (value - sine.hi) - sine.lo;
}

// sin(fh) and 1 - cos(fh) as series in f: f (s_0 + s_1 f^2 + ...) and f^2
// (c_0 + c_1 f^2 + ...), s_m = (-1)^m h^(2m+1) / (2m+1)!, c_m = (-1)^m
// h^(2m+2) / (2m+2)!, as many terms as leave out less than 2^-60 of the
// first (h is at most a quarter turn).
struct Series {
    static constexpr int most_terms = 16;
    std::array<double, most_terms> sine{};
    std::array<double, most_terms> versine{};
    int terms = 0;
    double sag;
    double sin_h;

    explicit Series(double h) : sag(2 * std::sin(h / 2) * std::sin(h / 2)), sin_h(std::sin(h))
    {
        double term = h;
        for (int n = 1; terms < most_terms; n += 2) {
            sine[terms] = term;
            term *= -h / (n + 1);
            versine[terms] = -term;
            term *= h / (n + 2);
            ++terms;
            if (std::fabs(term) < 0x1p-60 * h) {
                break;
            }
        }
    }
};

// What measuring a function needs of the layout and the phase.
struct Setting {
    const StepSines& step_sines;
    const Basis& basis;
    const Series& series;
    Use use;
    std::uint64_t steps;
    int phase_bits;
    bool float_arithmetic;
};

// Segment i's numbers v, such that its error at f is v . phi(f); exact
// takes the entries for exact sines.
Vector segment_vector(const Setting& setting, const TableFunction& function, std::uint64_t i, bool exact)
{
    const auto& sines = setting.step_sines.sines;
    const auto [a, b] = function.ends(i);
    const double from = exact ? 0 : error_from(a, sines[i]);
    const double to = exact ? 0 : error_from(b, sines[i + 1]);
    const double sine = sines[i].hi;
    const double cosine = setting.step_sines.cosines[i];
    if (setting.use == Use::nearest) {
        return {from, sine, cosine, 0};
    }
    return {from, to - from, sine, cosine};
}

// The fractions where a segment's error has a root of its slope, inside
// [0, 1]: cos(t + f h) = (b - a) / h for linear, t + f h at 90 or 270
// degrees for nearest.
std::vector<double> turning_fractions(const Setting& setting, const TableFunction& function, std::uint64_t i,
                                      bool exact)
{
    const double h = setting.basis.h();
    const double start = h * static_cast<double>(i);
    std::array<double, 2> angles{std::numbers::pi / 2, 3 * std::numbers::pi / 2};
    if (setting.use == Use::linear) {
        const auto& sines = setting.step_sines.sines;
        const auto [a, b] = exact ? std::pair{sines[i].hi, sines[i + 1].hi} : function.ends(i);
        const double ratio = (b - a) / h;
        if (std::fabs(ratio) > 1) {
            return {};
        }
        const double root = std::acos(ratio);
        angles = {root, 2 * std::numbers::pi - root};
    }
    std::vector<double> fractions;
    for (const double angle : angles) {
        const double f = (angle - start) / h;
        if (f >= 0 && f <= 1) {
            fractions.push_back(f);
        }
    }
    return fractions;
}

// The largest |error| of a segment, and the sum of its squares, from its
// numbers: at its ends and beside each turning fraction.
struct SegmentError {
    double largest = -1;
    std::uint64_t k = 0;
    double f = 0;
    double squares = 0;
    // The least and largest signed error.
    double low = HUGE_VAL;
    double high = -HUGE_VAL;

    void take(double error, std::uint64_t at, double fraction)
    {
        low = std::min(low, error);
        high = std::max(high, error);
        if (std::fabs(error) > largest) {
            largest = std::fabs(error);
            k = at;
            f = fraction;
        }
    }
};

SegmentError smooth_segment(const Setting& setting, const TableFunction& function, std::uint64_t i, bool exact,
                            const Grid& grid, const Moments& sums)
{
    const Vector v = segment_vector(setting, function, i, exact);
    SegmentError out;
    out.squares = quadratic_form(sums, v);
    auto consider = [&](std::uint64_t k) {
        const double f = grid.c + static_cast<double>(k) * grid.d;
        out.take(dot(v, setting.basis.at(f)), k, f);
    };
    consider(0);
    consider(grid.n - 1);
    for (const double f : turning_fractions(setting, function, i, exact)) {
        const double at = std::clamp((f - grid.c) / grid.d, 0.0, static_cast<double>(grid.n - 1));
        const auto k = static_cast<std::uint64_t>(at);
        consider(k);
        consider(std::min(k + 1, grid.n - 1));
    }
    return out;
}

// Every phase of a segment, with the float arithmetic's rounding: the
// exact error plus what the rounding adds to the exact function's value.
// The chord's error is summed from its Taylor series in f, which over a
// step needs a few terms, rather than from two sines a phase.
SegmentError every_phase(const Setting& setting, const TableFunction& function, std::uint64_t i, const Grid& grid)
{
    const Vector v = segment_vector(setting, function, i, false);
    const auto [a, b] = function.ends(i);
    const TableFunction::FloatStep rounded = function.float_step(i);
    const Series& series = setting.series;
    SegmentError out;
    for (std::uint64_t k = 0; k < grid.n; ++k) {
        const double f = grid.c + static_cast<double>(k) * grid.d;
        const double u = f * f;
        double sine = 0;
        double versine = 0;
        for (int m = series.terms - 1; m >= 0; --m) {
            sine = sine * u + series.sine[m];
            versine = versine * u + series.versine[m];
        }
        sine *= f;
        versine *= u;
        const Vector phi{1, f, versine - f * series.sag, f * series.sin_h - sine};
        const double error = dot(v, phi) + (rounded.at(f) - (a + f * (b - a)));
        out.squares += error * error;
        out.take(error, k, f);
    }
    return out;
}

// The half degrees that step i of W spans, at least the one it starts in.
std::pair<std::size_t, std::size_t> bins_of_step(std::uint64_t i, std::uint64_t steps)
{
    const std::uint64_t bins = ErrorEnvelope::bins;
    const std::uint64_t first = i * bins / steps;
    const std::uint64_t end = std::max(first + 1, ((i + 1) * bins + steps - 1) / steps);
    return {first, std::min(end, bins)};
}

// The figures of one table's function, and where envelope is given, its
// error over the turn; exact measures the method alone.
UseError measure_function(const Setting& setting, const TableFunction& function, bool exact,
                          ErrorEnvelope* envelope = nullptr)
{
    const bool every = setting.float_arithmetic && setting.use == Use::linear && !exact;
    struct Part {
        SegmentError worst;
        std::uint64_t i = 0;
        double squares = 0;
        ErrorEnvelope envelope;
    };
    auto measure = [&](std::size_t begin, std::size_t end) {
        Part part;
        part.envelope.low.assign(ErrorEnvelope::bins, HUGE_VAL);
        part.envelope.high.assign(ErrorEnvelope::bins, -HUGE_VAL);
        std::map<std::pair<std::uint64_t, std::uint64_t>, Moments> local;
        for (std::size_t i = begin; i < end; ++i) {
            const Grid grid = grid_of(i, setting.steps, setting.phase_bits);
            SegmentError segment;
            if (every) {
                segment = every_phase(setting, function, i, grid);
            } else {
                const auto key = std::pair{grid.offset, grid.n};
                auto found = local.find(key);
                if (found == local.end()) {
                    found = local.emplace(key, moments_of(grid, setting.basis)).first;
                }
                segment = smooth_segment(setting, function, i, exact, grid, found->second);
            }
            part.squares += segment.squares;
            const auto [first, last] = bins_of_step(i, setting.steps);
            for (std::size_t bin = first; bin < last; ++bin) {
                part.envelope.low[bin] = std::min(part.envelope.low[bin], segment.low);
                part.envelope.high[bin] = std::max(part.envelope.high[bin], segment.high);
            }
            if (segment.largest > part.worst.largest) {
                part.worst = segment;
                part.i = i;
            }
        }
        return part;
    };
    const std::vector<Part> parts = in_parallel(setting.steps, measure, every ? 16 : 1U << 14);
    Part worst;
    double squares = 0;
    if (envelope != nullptr) {
        envelope->low.assign(ErrorEnvelope::bins, HUGE_VAL);
        envelope->high.assign(ErrorEnvelope::bins, -HUGE_VAL);
    }
    for (const Part& part : parts) {
        squares += part.squares;
        for (std::size_t bin = 0; envelope != nullptr && bin < ErrorEnvelope::bins; ++bin) {
            envelope->low[bin] = std::min(envelope->low[bin], part.envelope.low[bin]);
            envelope->high[bin] = std::max(envelope->high[bin], part.envelope.high[bin]);
        }
        if (part.worst.largest > worst.worst.largest) {
            worst = part;
        }
    }
    UseError figures;
    figures.max_error = worst.worst.largest;
    figures.phase = grid_of(worst.i, setting.steps, setting.phase_bits).first + worst.worst.k;
    figures.degrees = 360 * (static_cast<double>(worst.i) + worst.worst.f) / static_cast<double>(setting.steps);
    figures.rms_error = std::sqrt(std::max(0.0, squares) / std::ldexp(1.0, setting.phase_bits));
    return figures;
}

// Entry values in units of the sine.
double in_sine_units(const sine_table::Layout& layout, double entry)
{
    return (entry - layout.offset) / layout.scale;
}

std::vector<double> table_values(const sine_table::Layout& layout, const sine_table::Entries& entries)
{
    std::vector<double> values(entries.count());
    entries.read(0, values.size(), values.data(), nullptr);
    for (double& value : values) {
        value = in_sine_units(layout, value);
    }
    return values;
}

std::vector<double> correctly_rounded_values(const sine_table::Layout& layout)
{
    std::vector<double> values(layout.entries());
    sine_table::AnglesInOrder angles(layout.angles);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const sine_table::Angle angle = angles(k);
        values[k] = in_sine_units(layout, sine_table::correctly_rounded(layout, angle, sine_table::sine(angle)));
    }
    return values;
}

std::vector<double> best_table_values(const sine_table::Layout& layout, std::uint64_t steps, Use use)
{
    std::vector<double> values = sine_table::best_values(layout.angles, steps, use);
    for (double& value : values) {
        value = in_sine_units(layout, sine_table::round_to(*layout.format, sine_table::target_of(layout, value)));
    }
    return values;
}

} // namespace

UseFigures measure_use(const Options& options, const sine_table::Entries& entries)
{
    const sine_table::Layout& layout = options.layout;
    std::string refusal;
    const std::uint64_t steps = sine_table::turn_steps(layout.angles, refusal).value_or(0);
    const Use use = *options.use;
    const StepSines step_sines(steps);
    const Basis basis(use, steps);
    const Series series(basis.h());
    const Setting setting{step_sines, basis, series, use, steps, options.phase_bits, options.binary32_arithmetic};
    const TableFunction table(layout, steps, use, table_values(layout, entries));
    UseFigures figures;
    figures.steps = steps;
    figures.table = measure_function(setting, table, false, &figures.envelope);
    figures.correctly_rounded =
        measure_function(setting, TableFunction(layout, steps, use, correctly_rounded_values(layout)), false);
    figures.best_table =
        measure_function(setting, TableFunction(layout, steps, use, best_table_values(layout, steps, use)), false);
    figures.method = measure_function(setting, table, true);
    if (options.tone != 0) {
        figures.tone = tone_figures(options, table);
    }
    return figures;
}

} // namespace sine_table_check
