#include "sine_table_check/diagnose/layouts.hpp"

#include "sine_table/entries.hpp"
#include "sine_table/layout_options.hpp"
#include "sine_table/sine.hpp"
#include "sine_table_check/diagnose/explains.hpp"
#include "sine_table_check/measure/closeness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace sine_table_check {

namespace {

using sine_table::AngleSet;
using sine_table::Format;
using sine_table::Layout;
using slip::Function;
using slip::Rounding;
using slip::Slip;

// The entries judged: runs of consecutive entries spread evenly over the
// table, so that a reading of a narrow format sees whole entries of every
// wider one (an 8-bit reading of big-endian 16-bit words both their bytes).
std::vector<std::size_t> sample_of(std::size_t entries, std::size_t most = sample_size)
{
    constexpr std::size_t run = 8;
    std::vector<std::size_t> sample;
    if (entries <= most) {
        sample.resize(entries);
        std::iota(sample.begin(), sample.end(), std::size_t{0});
        return sample;
    }
    const std::size_t runs = most / run;
    for (std::size_t r = 0; r < runs; ++r) {
        const std::size_t first = r * (entries - run) / (runs - 1);
        for (std::size_t j = 0; j < run; ++j) {
            sample.push_back(first + j);
        }
    }
    return sample;
}

// The angle sets of which a table of count entries is whole: N equal steps
// of a turn, for a full turn, a half or a quarter wave, with its end or
// without (every N whose wave holds count angles); as steps of degrees
// where a step is a decimal of up to three places (0.01, 1), which is how
// such tables are made; the sweep and the nominal angles, of every wave.
std::vector<AngleSet> angle_sets_of(std::size_t count)
{
    std::vector<AngleSet> sets;
    auto add = [&](AngleSet set) {
        if (sine_table::angle_count(set) == count && std::find(sets.begin(), sets.end(), set) == sets.end()) {
            sets.push_back(set);
        }
    };
    for (const sine_table::Wave wave : {sine_table::Wave::full, sine_table::Wave::quarter, sine_table::Wave::half}) {
        for (const bool closed : {false, true}) {
            for (AngleSet set : {AngleSet::sweep, AngleSet::nominal}) {
                set.wave = wave;
                set.closed = closed && set.kind != AngleSet::Kind::sweep;
                add(set);
            }
            const std::uint64_t per = sine_table::waves_per_turn(wave);
            // Open, a wave of N steps holds ceil(N / per) angles; closed, N
            // is a whole number of waves' steps, and one more.
            const std::uint64_t least = closed ? per * (count - 1) : per * (count - 1) + 1;
            const std::uint64_t most = closed ? per * (count - 1) : per * count;
            for (std::uint64_t parts = least; parts <= most && count > (closed ? 1U : 0U); ++parts) {
                if (parts == 0 || parts > sine_table::most_angles) {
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
                add(set);
            }
        }
    }
    return sets;
}

// The least scale of a table recognised: a 4-bit DAC's 8 + 7 sin. Below it
// an integer takes a handful of values, which a table of small numbers that
// are no sines may fit (at 0, every entry is the offset).
constexpr double least_recognised_scale = 7;

void sort_unique(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// The round numbers near x that a maker would have chosen: 2^n, 2^n - 1 and
// 2^n - 1/2 ((sin + 1) / 2 * 4095 is 2047.5 sin + 2047.5), x rounded to a
// whole or a half; for offsets 0 too.
std::vector<double> round_scales(double x)
{
    const double power = std::exp2(std::round(std::log2(x)));
    std::vector<double> candidates = {power - 1, power, power - 0.5, std::round(x), std::round(2 * x) / 2};
    std::erase_if(candidates, [](double scale) { return scale < least_recognised_scale; });
    sort_unique(candidates);
    return candidates;
}

std::vector<double> round_offsets(double x)
{
    std::vector<double> candidates = {0, std::round(x), std::round(2 * x) / 2};
    if (x >= 1) {
        const double power = std::exp2(std::round(std::log2(x)));
        candidates.push_back(power);
        candidates.push_back(power - 1);
        candidates.push_back(power - 0.5);
    }
    sort_unique(candidates);
    return candidates;
}

// What an entry holds at y, the slip's function of its angle with its sign:
// y itself for a floating-point format; for an integer, scale * y + offset
// as the slip rounds it (for a rounding other than to nearest, the middle
// of the values that round to the same integer), saturated, or wrapped to
// the other end of the format's range.
double entry_target(const Slip& slip, double y)
{
    const Layout& layout = slip.reading.layout;
    const Format& format = *layout.format;
    if (!format.integer) {
        return y;
    }
    const double scaled = layout.scale * y;
    const double exact = scaled + layout.offset;
    double rounded = 0;
    double target = exact;
    switch (slip.rounding) {
    case Rounding::nearest:
        rounded = std::round(exact);
        break;
    case Rounding::toward_zero:
        rounded = std::trunc(scaled) + layout.offset;
        target = exact - (scaled > 0 ? 0.5 : scaled < 0 ? -0.5 : 0);
        break;
    case Rounding::down:
        rounded = std::floor(exact);
        target = exact - 0.5;
        break;
    }
    const double span = format.most - format.least + 1;
    if (rounded > format.most) {
        return slip.wrapped ? target - span : format.most;
    }
    if (rounded < format.least) {
        return slip.wrapped ? target + span : format.least;
    }
    return target;
}

// Close is within 4 ulps of a floating-point format or the honest error;
// within 1 of an integer, or its honest error in absolute terms where the
// scale makes that more: a table of 2^31 sinf(a) made in float is some
// 1e-7 off, hundreds of LSB.
Closeness closeness_of(const Layout& layout)
{
    const Format& format = *layout.format;
    if (format.integer) {
        return {0, 0, honest_error * layout.scale, true};
    }
    return {std::ldexp(1.0, format.least_exponent), std::ldexp(4.0, 1 - format.precision), honest_error, false};
}

// How a slip fares on entries: the tally; the sum of the squares of the
// entries' distances from their targets, of the finite ones; and how many
// are further than half a unit from their targets (half an ulp, or 0.5 of
// an integer), so not the values that the slip rounds to.
struct Judgement {
    Tally tally;
    double squares = 0;
    std::size_t judged = 0;
    std::size_t misrounded = 0;
};

// Half an ulp of the format at target, or of an integer 0.5, and a hair
// more for the double sines' own error.
double half_unit(const Format& format, double target)
{
    constexpr double hair = 1 + 0x1p-20;
    if (format.integer) {
        return 0.5 * hair;
    }
    int exponent = 0;
    (void)std::frexp(target, &exponent);
    return std::ldexp(hair, std::max(exponent - 1, format.least_exponent) - format.precision);
}

// The judgement of value against y under the slip, added to judgement.
void judge_one(const Slip& slip, const Closeness& closeness, double value, double y, Judgement& judgement)
{
    ++judgement.judged;
    if (!std::isfinite(value)) {
        return;
    }
    const double target = entry_target(slip, y);
    const double distance = std::fabs(value - target);
    ++judgement.tally.finite;
    judgement.tally.close += close(value, target, closeness) ? 1 : 0;
    judgement.squares += distance * distance;
    judgement.misrounded += distance > half_unit(*slip.reading.layout.format, target) ? 1 : 0;
}

// A reading's sampled entries, the same for every angle set of its count.
struct Sampled {
    std::vector<std::size_t> k;
    std::vector<double> values;
};

// The sampled entries' sines and cosines under an angle set.
struct Waves {
    std::vector<double> sines;
    std::vector<double> cosines;
};

Waves waves_of(const AngleSet& angles, const std::vector<std::size_t>& k)
{
    Waves waves;
    const double quarter = static_cast<double>(sine_table::unit_of(angles)) / 4;
    for (const std::size_t entry : k) {
        const sine_table::Angle angle = sine_table::angle_of(angles, entry);
        waves.sines.push_back(sine_table::sine(angle));
        waves.cosines.push_back(sine_table::sine({angle.x + quarter, angle.unit}));
    }
    return waves;
}

// values ~ a sin + b cos + offset, fitted by least squares.
struct Fit {
    double a;
    double b;
    double offset;
};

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
    if (!(std::fabs(d) > 0) || n < static_cast<double>(fewest_judged)) {
        return std::nullopt;
    }
    const Fit fit{det(sv, sc, s1, cv, cc, c1, v1, c1, n) / d, det(ss, sv, s1, sc, cv, c1, s1, v1, n) / d,
                  det(ss, sc, sv, sc, cc, cv, s1, c1, v1) / d};
    if (!std::isfinite(fit.a) || !std::isfinite(fit.b) || !std::isfinite(fit.offset)) {
        return std::nullopt;
    }
    return fit;
}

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
double step_radians(const AngleSet& angles)
{
    return 2 * std::numbers::pi * static_cast<double>(sine_table::integer_step(angles)) /
           static_cast<double>(sine_table::unit_of(angles));
}

std::vector<Phase> phases_of(const Fit& fit, const AngleSet& angles)
{
    std::vector<Phase> phases;
    const double phase = std::atan2(fit.b, fit.a);
    const double quarters = std::round(phase / (std::numbers::pi / 2));
    const int quarter = (static_cast<int>(quarters) + 4) % 4;
    constexpr double near = 0.01;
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
    if (quarter == 0 && shift != 0 && std::fabs(shift) <= slip::most_shift && std::fabs(steps - shift) < 0.1) {
        phases.push_back({Function::sine, 1, static_cast<int>(shift), false});
    }
    if (quarter == 2) {
        phases.push_back({Function::sine, 1, 0, true});
    }
    return phases;
}

// The slip's function with its sign at the sampled entries: where it holds
// a shift, the sine of the angle that many steps on, none (NaN) where that
// is past the table's angles; in descending order, the sine of the angle
// as far from the last as the entry is from the first.
std::vector<double> functions_at(const Phase& phase, const AngleSet& angles, const Sampled& sampled,
                                 const Waves& waves, std::size_t count)
{
    std::vector<double> y(sampled.k.size());
    const double step = static_cast<double>(phase.shift) * step_radians(angles);
    const double cosine_of_step = std::cos(step);
    const double sine_of_step = std::sin(step);
    for (std::size_t j = 0; j < y.size(); ++j) {
        const std::size_t k = sampled.k[j];
        if (phase.descending) {
            y[j] = sine_table::sine(sine_table::angle_of(angles, count - 1 - k));
            continue;
        }
        const auto index = static_cast<long long>(k) + phase.shift;
        if (index < 0 || index >= static_cast<long long>(count)) {
            y[j] = std::nan("");
            continue;
        }
        const double s = waves.sines[j];
        const double c = waves.cosines[j];
        const double value = phase.function == Function::cosine ? c
                             : phase.shift == 0                 ? s
                                                                : s * cosine_of_step + c * sine_of_step;
        y[j] = phase.sign * value;
    }
    return y;
}

// The judgement of the slip on the sample, given up as soon as it misses
// more than a reading that explains the sample may.
Judgement judge_sample(const Slip& slip, const Sampled& sampled, const std::vector<double>& y)
{
    const Closeness closeness = closeness_of(slip.reading.layout);
    const std::size_t size =
        static_cast<std::size_t>(std::count_if(y.begin(), y.end(), [](double v) { return !std::isnan(v); }));
    Judgement judgement;
    for (std::size_t j = 0; j < y.size(); ++j) {
        if (std::isnan(y[j])) {
            continue;
        }
        judge_one(slip, closeness, sampled.values[j], y[j], judgement);
        if (given_up(judgement.tally, size)) {
            judgement.tally.close = 0;
            return judgement;
        }
    }
    return judgement;
}

// A slip that explains the sample, and how well: the root mean square of
// its entries' distances from their targets, relative to the scale, made
// worse by the share of entries that it does not round to (of two angle
// sets a step apart, under a coarse format, the wrong one misrounds a few
// entries where the distances alone barely differ), and a little worse for
// each thing a maker seldom does (a function other than the sine, a shift,
// a rounding other than to nearest, a wrap, offset binary read as signed,
// a scale that is not a round number): of slips that fit as well, the
// plainer is named.
struct Candidate {
    Slip slip;
    double score;
};

// Whether x is 2^n, 2^n - 1 or 2^n - 1/2, the scales and offsets that
// fill a range.
bool is_round(double x)
{
    const double power = std::exp2(std::round(std::log2(x)));
    return x == power || x == power - 1 || x == power - 0.5;
}

double plainness_factor(const Slip& slip)
{
    const Layout& layout = slip.reading.layout;
    int unusual = 0;
    unusual += slip.function != Function::sine ? 1 : 0;
    unusual += slip.scale < 0 ? 1 : 0;
    unusual += slip.shift != 0 ? 1 : 0;
    unusual += slip.rounding != Rounding::nearest ? 1 : 0;
    unusual += slip.wrapped ? 1 : 0;
    unusual += slip.reading.descending ? 1 : 0;
    if (layout.format->integer) {
        unusual += (layout.format->least < 0) != (layout.offset == 0) ? 1 : 0;
        unusual += is_round(layout.scale) ? 0 : 1;
        unusual += layout.offset == 0 || is_round(std::fabs(layout.offset)) ? 0 : 1;
    }
    constexpr double per_thing = 0.05;
    return 1 + per_thing * unusual;
}

using Candidates = std::vector<Candidate>;

double score_of(const Slip& slip, const Judgement& judgement)
{
    const Layout& layout = slip.reading.layout;
    const double scale = layout.format->integer ? layout.scale : 1;
    const auto finite = static_cast<double>(judgement.tally.finite);
    const double rms = std::sqrt(judgement.squares / finite);
    const double misrounded = static_cast<double>(judgement.misrounded) / finite;
    constexpr double per_misrounded = 4;
    return rms / scale * plainness_factor(slip) * (1 + per_misrounded * misrounded);
}

// The candidates of a reading under an angle set whose values the fit
// says: for a floating-point format the function alone, for an integer
// every round scale and offset near the fit's, rounded each way, wrapped
// where the targets pass the format's range.
void try_angles(Layout layout, const Sampled& sampled, std::size_t count, Candidates& found)
{
    const Format& format = *layout.format;
    // The fit on part of the sample first: most angle sets, byte orders and
    // formats are given up on it.
    constexpr std::size_t fitted_size = 512;
    Sampled part;
    for (std::size_t j = 0, used = std::min(fitted_size, sampled.k.size()); j < used; ++j) {
        const std::size_t at = j * sampled.k.size() / used;
        part.k.push_back(sampled.k[at]);
        part.values.push_back(sampled.values[at]);
    }
    const auto fit = fit_of(part.values, waves_of(layout.angles, part.k));
    if (!fit) {
        return;
    }
    const double amplitude = std::hypot(fit->a, fit->b);
    if (format.integer ? amplitude < least_recognised_scale - 1 || amplitude > 2 * format.most + 2
                       : std::fabs(amplitude - 1) > 0.05 || std::fabs(fit->offset) > 0.05) {
        return;
    }
    const std::vector<Phase> phases = phases_of(*fit, layout.angles);
    if (phases.empty()) {
        return;
    }
    const Waves waves = waves_of(layout.angles, sampled.k);
    for (const Phase& phase : phases) {
        const std::vector<double> y = functions_at(phase, layout.angles, sampled, waves, count);
        Slip slip{{layout, 1, phase.descending}, phase.function, phase.shift, phase.sign};
        auto judge = [&] {
            const Judgement judgement = judge_sample(slip, sampled, y);
            if (explained(judgement.tally, judgement.judged)) {
                found.push_back({slip, score_of(slip, judgement)});
            }
        };
        if (!format.integer) {
            judge();
            continue;
        }
        for (const double offset : round_offsets(fit->offset)) {
            for (const double scale : round_scales(amplitude)) {
                slip.reading.layout.scale = scale;
                slip.reading.layout.offset = offset;
                const bool passes = scale + std::fabs(offset) > format.most || offset - scale < format.least;
                for (const Rounding rounding : {Rounding::nearest, Rounding::toward_zero, Rounding::down}) {
                    slip.rounding = rounding;
                    for (const bool wrapped : {false, true}) {
                        if (wrapped && !passes) {
                            continue;
                        }
                        slip.wrapped = wrapped;
                        judge();
                    }
                }
            }
        }
    }
}

// The headers that a table of another layout may have before its entries,
// where none explains the whole file: a length or a count (4 or 8 bytes),
// a file header of a few words.
constexpr std::array<std::size_t, 9> likely_headers = {4, 8, 12, 16, 32, 44, 64, 128, 256};

Candidates candidates_of(const TableBytes& bytes, std::size_t header)
{
    Candidates found;
    if (bytes.size() <= header) {
        return found;
    }
    for (const Format& format : sine_table::all_formats()) {
        // Each storage once, by its plain spelling.
        const std::size_t size = bytes.size() - header;
        if (&format != &sine_table::storage_of(format) || size % format.bytes != 0) {
            continue;
        }
        const std::size_t count = size / format.bytes;
        if (count < fewest_judged) {
            continue;
        }
        const std::vector<AngleSet> sets = angle_sets_of(count);
        if (sets.empty()) {
            continue;
        }
        for (const bool big_endian : {false, true}) {
            if (big_endian && format.bytes == 1) {
                continue;
            }
            Layout layout{sets.front(), &format, 1, 0, big_endian, header};
            Sampled sampled;
            sampled.k = sample_of(count);
            sampled.values.resize(sampled.k.size());
            sine_table::Entries(layout, sine_table::after_header(layout, bytes))
                .read_at(sampled.k.data(), sampled.k.size(), sampled.values.data(), nullptr);
            for (const AngleSet& angles : sets) {
                layout.angles = angles;
                try_angles(layout, sampled, count, found);
            }
        }
    }
    return found;
}

// The slip's function with its sign, unscaled: what an entry's target is
// made of, the layout's scale and offset being the target's.
Slip unscaled(Slip slip)
{
    slip.reading.layout.scale = 1;
    slip.reading.layout.offset = 0;
    return slip;
}

// The judgement of the slip on the entries at positions k of those it has
// an angle for.
Judgement judge_entries(const Slip& slip, const TableBytes& bytes, const std::vector<std::size_t>& k)
{
    const Slip function = unscaled(slip);
    const slip::Span span = slip::entries_of(slip, bytes);
    const sine_table::Entries entries = slip::entries_read(slip.reading, bytes);
    const Closeness closeness = closeness_of(slip.reading.layout);
    Judgement judgement;
    std::vector<double> values(k.size());
    std::vector<std::size_t> at(k.size());
    std::transform(k.begin(), k.end(), at.begin(), [&](std::size_t j) { return span.first + j; });
    entries.read_at(at.data(), at.size(), values.data(), nullptr);
    for (std::size_t j = 0; j < at.size(); ++j) {
        const double y = slip::expected(function, slip::angle_for(slip, at[j], span.end));
        judge_one(slip, closeness, values[j], y, judgement);
    }
    return judgement;
}

// The best of the candidates. Where others come near it on the sample (two
// angle sets a step apart, under a coarse format, misround only a handful
// of entries of the whole table), those are judged again on a sample
// sixteen times as large, the whole table where it is no larger.
const Candidate& best_of(Candidates& all, const TableBytes& bytes)
{
    std::stable_sort(all.begin(), all.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    constexpr double near = 1.1;
    constexpr std::size_t most_judged_again = 8;
    std::size_t rivals = 1;
    while (rivals < std::min(all.size(), most_judged_again) && all[rivals].score <= near * all.front().score) {
        ++rivals;
    }
    if (rivals == 1) {
        return all.front();
    }
    constexpr std::size_t larger = 16;
    std::size_t best = 0;
    double best_score = 0;
    for (std::size_t j = 0; j < rivals; ++j) {
        const Slip& slip = all[j].slip;
        const slip::Span span = slip::entries_of(slip, bytes);
        const double score = score_of(slip, judge_entries(slip, bytes, sample_of(span.end - span.first,
                                                                                 larger * sample_size)));
        if (j == 0 || score < best_score) {
            best = j;
            best_score = score;
        }
    }
    return all[best];
}

} // namespace

std::optional<slip::Slip> recognised(const TableBytes& bytes)
{
    Candidates all = candidates_of(bytes, 0);
    for (std::size_t j = 0; all.empty() && j < likely_headers.size(); ++j) {
        all = candidates_of(bytes, likely_headers[j]);
    }
    if (all.empty()) {
        return std::nullopt;
    }
    const Candidate* best = &best_of(all, bytes);
    Slip found = best->slip;
    Layout& layout = found.reading.layout;
    layout.format = &sine_table::spelled_for(*layout.format, layout.scale, layout.offset);
    if (!layout.format->integer) {
        layout.scale = 1;
        layout.offset = 0;
    }
    return found;
}

Note::Count count_recognised(const slip::Slip& slip, const TableBytes& bytes)
{
    const Slip function = unscaled(slip);
    const slip::Span span = slip::entries_of(slip, bytes);
    const sine_table::Entries entries = slip::entries_read(slip.reading, bytes);
    const Closeness closeness = closeness_of(slip.reading.layout);
    Judgement judgement;
    constexpr std::size_t block = 256;
    std::array<double, block> values{};
    for (std::size_t first = span.first; first < span.end; first += block) {
        const std::size_t n = std::min(block, span.end - first);
        entries.read(first, n, values.data(), nullptr);
        for (std::size_t j = 0; j < n; ++j) {
            const double y = slip::expected(function, slip::angle_for(slip, first + j, span.end));
            judge_one(slip, closeness, values[j], y, judgement);
        }
    }
    return {judgement.tally.close, span.end - span.first};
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
