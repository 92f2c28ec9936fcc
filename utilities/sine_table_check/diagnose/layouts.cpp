#include "sine_table_check/diagnose/layouts.hpp"

#include "sine_table/entries.hpp"
#include "sine_table/layout_options.hpp"
#include "sine_table/sine.hpp"
#include "sine_table_check/diagnose/candidate_judging.hpp"
#include "sine_table_check/diagnose/explains.hpp"
#include "sine_table_check/diagnose/sinusoid_fit.hpp"
#include "sine_table_check/measure/closeness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace sine_table_check {

namespace {

using namespace recognition;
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

// A reading's sampled entries, the same for every angle set of its count.
struct Sampled {
    std::vector<std::size_t> k;
    std::vector<double> values;
};

// The slip's function with its sign at the sampled entries: where it holds
// a shift, the sine of the angle that many steps on, none (NaN) where that
// is past the table's angles; in descending order, the sine of the angle
// as far from the last as the entry is from the first.
std::vector<double> functions_at(const Phase& phase, const AngleSet& angles, const Sampled& sampled, const Waves& waves,
                                 std::size_t count)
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
// Every step-th entry of it only, where step is more than 1.
Judgement judge_sample(const Slip& slip, const Sampled& sampled, const std::vector<double>& y, std::size_t step = 1)
{
    return judge_each(
        slip, (y.size() + step - 1) / step, [&](std::size_t j) { return sampled.values[j * step]; },
        [&](std::size_t j) { return y[j * step]; }, true);
}

// A slip that explains the sample, and how well (score_of).
struct Candidate {
    Slip slip;
    double score;
    // Where it came in the search: of two that fit alike, the first is the
    // plainer reading (a full turn before a half, open before closed).
    std::size_t order = 0;
};

using Candidates = std::vector<Candidate>;

// The candidates of a reading under an angle set whose values the fit
// says: for a floating-point format the function alone, for an integer
// every round scale and offset near the fit's, rounded each way, wrapped
// where the targets pass the format's range.
// The sines and cosines of a count's sample under one of its angle sets:
// of the part of it that the fit takes, and of the whole, worked out once
// for every reading of that count, the whole only where a fit asks.
constexpr std::size_t fitted_size = 128;

class SetWaves {
public:
    SetWaves(const AngleSet& angles, const std::vector<std::size_t>& sample) : angles_(angles), sample_(sample) {}

    [[nodiscard]] const AngleSet& angles() const
    {
        return angles_;
    }

    const Waves& part()
    {
        if (!part_) {
            part_ = waves_of(angles_, part_of(sample_));
        }
        return *part_;
    }

    const Waves& whole()
    {
        if (!whole_) {
            whole_ = waves_of(angles_, sample_);
        }
        return *whole_;
    }

    // The entries of a sample that the fit takes: spread over it.
    template <typename T>
    static std::vector<T> part_of(const std::vector<T>& sampled)
    {
        std::vector<T> part;
        for (std::size_t j = 0, used = std::min(fitted_size, sampled.size()); j < used; ++j) {
            part.push_back(sampled[j * sampled.size() / used]);
        }
        return part;
    }

private:
    AngleSet angles_;
    const std::vector<std::size_t>& sample_;
    std::optional<Waves> part_;
    std::optional<Waves> whole_;
};

void try_angles(Layout layout, std::size_t stride, const Sampled& sampled, std::size_t count, SetWaves& waves_of_set,
                Candidates& found)
{
    const Format& format = *layout.format;
    // The fit on part of the sample first: most angle sets, byte orders and
    // formats are given up on it.
    const auto fit = robust_fit(SetWaves::part_of(sampled.values), waves_of_set.part());
    if (!fit) {
        return;
    }
    const double amplitude = std::hypot(fit->a, fit->b);
    // An integer's scale from a 4-bit DAC's to its range.
    if (format.integer ? amplitude < least_recognised_scale - 1 || amplitude > 2 * format.most + 2
                       : amplitude < slip::least_scale || amplitude > slip::most_scale) {
        return;
    }
    // Floating-point values that are the sines themselves, or scaled and
    // offset: Q15 held as floats, (sin + 1) / 2.
    constexpr double near_one = 0.05;
    const bool unscaled_values = std::fabs(amplitude - 1) <= near_one && std::fabs(fit->offset) <= near_one;
    if (!fits_closely(*fit, amplitude, format.integer, SetWaves::part_of(sampled.values), waves_of_set.part())) {
        return;
    }
    const std::vector<Phase> phases = phases_of(*fit, layout.angles);
    if (phases.empty()) {
        return;
    }
    const Waves& waves = waves_of_set.whole();
    for (const Phase& phase : phases) {
        const std::vector<double> y = functions_at(phase, layout.angles, sampled, waves, count);
        Slip slip{{layout, stride, phase.descending}, phase.function, phase.shift, phase.sign};
        // An integer's many scales, offsets and roundings are judged first
        // on an eighth of the sample, and only those that fit nearly as
        // well as the best of them then on the whole.
        constexpr std::size_t eighth = 8;
        const std::size_t step = format.integer && y.size() >= eighth * fewest_judged ? eighth : 1;
        std::vector<Candidate> tried;
        auto judge = [&] {
            const Judgement judgement = judge_sample(slip, sampled, y, step);
            if (explained(judgement.tally, judgement.judged)) {
                tried.push_back({slip, score_of(slip, judgement)});
            }
        };
        auto judge_the_best_on_the_whole = [&] {
            double least = std::numeric_limits<double>::infinity();
            for (const Candidate& candidate : tried) {
                least = std::min(least, candidate.score);
            }
            constexpr double nearly = 1.5;
            for (const Candidate& candidate : tried) {
                if (step == 1) {
                    found.push_back({candidate.slip, candidate.score, found.size()});
                } else if (candidate.score <= nearly * least) {
                    const Judgement judgement = judge_sample(candidate.slip, sampled, y);
                    if (explained(judgement.tally, judgement.judged)) {
                        found.push_back({candidate.slip, score_of(candidate.slip, judgement), found.size()});
                    }
                }
            }
        };
        if (!format.integer) {
            if (unscaled_values) {
                judge();
            } else {
                const std::vector<double> offsets = std::fabs(fit->offset) <= near_one * amplitude
                                                        ? std::vector<double>{0}
                                                        : slip::round_near(fit->offset);
                for (const double offset : offsets) {
                    for (const double scale : slip::round_near(amplitude)) {
                        slip.scale = phase.sign * scale;
                        slip.value_offset = offset;
                        judge();
                    }
                }
            }
            judge_the_best_on_the_whole();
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
        judge_the_best_on_the_whole();
    }
}

// The headers that a table of another layout may have before its entries,
// where none explains the whole file: a length or a count (4 or 8 bytes),
// a file header of a few words, before entries of any width; then those
// that leave a count of entries that makers choose (2^n or 2^n + 1, 90,
// 180 or 360 times a power of ten, or one more) in an entry's width, of up
// to 4096 bytes, before entries of that width.
struct Header {
    std::size_t bytes;
    // The width of the entries after it, or 0 for any.
    std::size_t width;
};

std::vector<Header> likely_headers(std::size_t size)
{
    std::vector<Header> headers;
    for (const std::size_t bytes : {4, 8, 12, 16, 32, 44, 64, 128, 256}) {
        headers.push_back({bytes, 0});
    }
    std::vector<std::size_t> counts;
    for (std::size_t power = std::size_t{1} << 6; power <= sine_table::most_angles; power *= 2) {
        counts.push_back(power);
    }
    for (std::size_t ten = 1; ten <= 100000; ten *= 10) {
        for (const std::size_t per : {90, 180, 360}) {
            counts.push_back(per * ten);
        }
    }
    std::vector<Header> leaving;
    for (const std::size_t width : {1, 2, 3, 4, 8}) {
        for (const std::size_t count : counts) {
            for (const std::size_t entries : {count, count + 1}) {
                if (size > entries * width && size - entries * width <= slip::most_header) {
                    leaving.push_back({size - entries * width, width});
                }
            }
        }
    }
    std::sort(leaving.begin(), leaving.end(), [](const Header& a, const Header& b) {
        return a.bytes != b.bytes ? a.bytes < b.bytes : a.width < b.width;
    });
    for (const Header& header : leaving) {
        const bool tried = std::any_of(headers.begin(), headers.end(), [&](const Header& other) {
            return other.bytes == header.bytes && (other.width == 0 || other.width == header.width);
        });
        if (!tried) {
            headers.push_back(header);
        }
    }
    return headers;
}

// How many values differ among these: a table of integers scaled by 7 or
// more takes 15 or more, and zeros but for an entry or two fit the sines
// of some angle slip scaled by anything, where they are near their peak.
constexpr std::size_t least_distinct = 8;

std::size_t distinct_values(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

// Whether values between least and most are spread as a sine's over whole
// periods, which the slips of the angles give (the angle taken in radians
// runs through the phases evenly): their second and fourth moments about
// the middle, in half-ranges, near the arcsine law's 1/2 and 3/8 (random
// bytes, spread evenly, give 1/3 and 1/5).
bool spread_as_a_sine(const std::vector<double>& values, double least, double most)
{
    const double middle = (most + least) / 2;
    const double half = (most - least) / 2;
    double second = 0;
    double fourth = 0;
    double n = 0;
    for (const double value : values) {
        if (std::isfinite(value)) {
            const double u = (value - middle) / half;
            second += u * u;
            fourth += u * u * u * u;
            n += 1;
        }
    }
    constexpr double near = 0.1;
    return n > 0 && std::fabs(second / n - 0.5) <= near && std::fabs(fourth / n - 0.375) <= near;
}

// The slips of the angles that no fit finds, for the values are no sine
// of the angle at all: the sine of its value taken in radians, gradians
// or turns, either way round; of the angle doubled or halved; with pi
// written short. An integer's scale and offset come from its range.
void try_angle_slips(Layout layout, std::size_t stride, const Sampled& sampled, std::size_t count, Candidates& found)
{
    const Format& format = *layout.format;
    double least = std::numeric_limits<double>::infinity();
    double most = -least;
    for (const double value : sampled.values) {
        if (std::isfinite(value)) {
            least = std::min(least, value);
            most = std::max(most, value);
        }
    }
    if (!(most > least) || !spread_as_a_sine(sampled.values, least, most)) {
        return;
    }
    std::vector<double> scales = {1};
    std::vector<double> offsets = {0};
    if (format.integer) {
        scales = round_scales((most - least) / 2);
        offsets = round_offsets((most + least) / 2);
    } else if (most - least < 1 || std::max(most, -least) > 1 + 0x1p-10) {
        return;
    }
    std::vector<Slip> slips;
    for (const slip::FunctionSlip& function : slip::functions) {
        if (function.radians_per_unit != 0) {
            for (const double sign : {1.0, -1.0}) {
                slips.push_back({{layout, stride}, function.function, 0, sign});
            }
        }
    }
    for (const double factor : {2.0, 0.5, 3.14 / std::numbers::pi, 3.1416 / std::numbers::pi,
                                3.14159 / std::numbers::pi, 22.0 / 7 / std::numbers::pi}) {
        Slip slip{{layout, stride}};
        slip.angle_factor = factor;
        slips.push_back(slip);
    }
    for (Slip& slip : slips) {
        for (const double offset : offsets) {
            for (const double scale : scales) {
                slip.reading.layout.scale = scale;
                slip.reading.layout.offset = offset;
                const Judgement judgement = judge_values(slip, sampled.k, sampled.values, count, true);
                if (explained(judgement.tally, judgement.judged)) {
                    found.push_back({slip, score_of(slip, judgement), found.size()});
                }
            }
        }
    }
}

// How the candidates are found: by a fit to the sines and cosines, or as
// slips of the angles.
enum class Pass { fitted, angles_slipped };

Candidates candidates_of(const TableBytes& bytes, std::size_t header, Pass pass, std::size_t stride = 1,
                         std::size_t only_width = 0)
{
    Candidates found;
    if (bytes.size() <= header) {
        return found;
    }
    const std::size_t size = bytes.size() - header;
    // The widths of the formats' storages, each count of entries once: its
    // angle sets' sines serve every format of that width.
    std::vector<std::size_t> widths;
    for (const Format& format : sine_table::all_formats()) {
        if (std::find(widths.begin(), widths.end(), format.bytes) == widths.end()) {
            widths.push_back(format.bytes);
        }
    }
    for (const std::size_t width : widths) {
        if ((only_width != 0 && width != only_width) || size % (width * stride) != 0 ||
            size / (width * stride) < fewest_judged) {
            continue;
        }
        const std::size_t count = size / (width * stride);
        const std::vector<std::size_t> sample = sample_of(count);
        std::vector<SetWaves> sets;
        for (const AngleSet& angles : angle_sets_of(count)) {
            sets.emplace_back(angles, sample);
        }
        if (sets.empty()) {
            continue;
        }
        for (const Format& format : sine_table::all_formats()) {
            // Each storage once, by its plain spelling.
            if (format.bytes != width || &format != &sine_table::storage_of(format)) {
                continue;
            }
            for (const bool big_endian : {false, true}) {
                if (big_endian && format.bytes == 1) {
                    continue;
                }
                Layout layout{sets.front().angles(), &format, 1, 0, big_endian, header};
                Sampled sampled{sample, std::vector<double>(sample.size())};
                sine_table::Entries(layout, sine_table::after_header(layout, bytes), stride)
                    .read_at(sampled.k.data(), sampled.k.size(), sampled.values.data(), nullptr);
                if (pass == Pass::angles_slipped && format.integer &&
                    distinct_values(sampled.values) < least_distinct) {
                    continue;
                }
                for (SetWaves& set : sets) {
                    layout.angles = set.angles();
                    if (pass == Pass::fitted) {
                        try_angles(layout, stride, sampled, count, set, found);
                    } else {
                        try_angle_slips(layout, stride, sampled, count, found);
                    }
                }
            }
        }
    }
    return found;
}

// The best of the candidates. Where others come near it on the sample (two
// angle sets a step apart, under a coarse format, misround only a handful
// of entries of the whole table), those are judged again on a sample
// sixteen times as large, the whole table where it is no larger.
const Candidate& best_of(Candidates& all, const TableBytes& bytes)
{
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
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
    std::vector<double> scores;
    std::vector<std::size_t> misrounded;
    for (std::size_t j = 0; j < rivals; ++j) {
        const Slip& slip = all[j].slip;
        const slip::Span span = slip::entries_of(slip, bytes);
        const Judgement judgement = judge_entries(slip, bytes, sample_of(span.end - span.first, larger * sample_size));
        scores.push_back(score_of(slip, judgement));
        misrounded.push_back(judgement.misrounded);
    }
    std::size_t best = 0;
    for (std::size_t j = 1; j < rivals; ++j) {
        best = scores[j] < scores[best] ? j : best;
    }
    // Two that misround alike and lie within 1% of each other fit alike:
    // under 8 bits, the angles of 36000 steps and of 35999 with the end
    // differ by 0.02 LSB at most, and both tables are correctly rounded.
    constexpr double alike = 1.01;
    const std::size_t least = best;
    for (std::size_t j = 0; j < rivals; ++j) {
        if (misrounded[j] == misrounded[least] && scores[j] <= alike * scores[least] &&
            all[j].order < all[best].order) {
            best = j;
        }
    }
    return all[best];
}

// Whether the entries before a slip's first (of a shift towards the start)
// hold what it says of the angles before its first, one step back each.
bool sines_before(const Slip& slip, const TableBytes& bytes)
{
    const Layout& layout = slip.reading.layout;
    if (layout.angles.kind == AngleSet::Kind::sweep) {
        return false;
    }
    const auto before = static_cast<std::size_t>(-slip.shift);
    Slip unshifted = slip;
    unshifted.shift = 0;
    const sine_table::Entries entries = slip::entries_read(unshifted.reading, bytes);
    const Closeness closeness = candidate_closeness(slip);
    const Slip function = unscaled(slip);
    const auto step = static_cast<double>(sine_table::integer_step(layout.angles));
    for (std::size_t j = 0; j < before; ++j) {
        const double back = static_cast<double>(before - j);
        const double y = slip::expected(function, {-back * step, sine_table::unit_of(layout.angles)});
        Judgement judgement;
        judge_one(slip, closeness, entries.value(j), y, judgement);
        if (judgement.tally.close == 0) {
            return false;
        }
    }
    return true;
}

// Sines interleaved with cosines: every other entry the sine of an angle,
// each followed by the cosine of the same angle.
Candidates interleaved(const TableBytes& bytes)
{
    Candidates sines = candidates_of(bytes, 0, Pass::fitted, 2);
    std::erase_if(sines, [&](const Candidate& candidate) {
        const Slip& sine = candidate.slip;
        if (sine.function != Function::sine || sine.scale != 1 || sine.shift != 0 || sine.reading.descending) {
            return true;
        }
        Slip cosine = sine;
        cosine.function = Function::cosine;
        cosine.reading.layout.header += sine.reading.layout.format->bytes;
        const slip::Span span = slip::entries_of(cosine, bytes);
        const Judgement judgement = judge_entries(cosine, bytes, sample_of(span.end - span.first), true);
        return !explained(judgement.tally, judgement.judged);
    });
    return sines;
}

} // namespace

std::optional<slip::Slip> recognised(const TableBytes& bytes)
{
    Candidates all = candidates_of(bytes, 0, Pass::fitted);
    if (all.empty()) {
        all = candidates_of(bytes, 0, Pass::angles_slipped);
    }
    const std::vector<Header> headers = likely_headers(bytes.size());
    for (std::size_t j = 0; all.empty() && j < headers.size(); ++j) {
        all = candidates_of(bytes, headers[j].bytes, Pass::fitted, 1, headers[j].width);
    }
    if (all.empty()) {
        all = interleaved(bytes);
    }
    if (all.empty()) {
        return std::nullopt;
    }
    Slip found = best_of(all, bytes).slip;
    // A header of whole entries also reads as the entries shifted towards
    // the start: where the entries before are no sines of the angles before
    // the first, it is a header (a length, say), and the table after it is
    // read as its own layout.
    if (found.shift < 0 && !sines_before(found, bytes)) {
        const std::size_t header =
            found.reading.layout.header + static_cast<std::size_t>(-found.shift) * found.reading.layout.format->bytes;
        Candidates headed = candidates_of(bytes, header, Pass::fitted);
        if (!headed.empty() && best_of(headed, bytes).slip.shift == 0) {
            found = best_of(headed, bytes).slip;
        }
    }
    Layout& layout = found.reading.layout;
    layout.format = &sine_table::spelled_for(*layout.format, layout.scale, layout.offset);
    if (!layout.format->integer) {
        layout.scale = 1;
        layout.offset = 0;
    }
    return found;
}

std::optional<sine_table::Layout> after_a_header(const sine_table::Layout& layout, const TableBytes& bytes)
{
    const std::size_t held = layout.entries() * layout.format->bytes;
    for (std::size_t header = 1; header <= slip::most_header && header + held <= bytes.size(); ++header) {
        Slip headed{{layout}};
        headed.reading.layout.header = header;
        // A few entries first, which a wrong header misses at once.
        constexpr std::size_t few = 64;
        const std::size_t count = layout.entries();
        if (explained(judge_entries(headed, bytes, sample_of(count, few), true).tally, std::min(few, count)) &&
            explained(judge_entries(headed, bytes, sample_of(count), true).tally, std::min(sample_size, count))) {
            return headed.reading.layout;
        }
    }
    return std::nullopt;
}

Note::Count count_recognised(const slip::Slip& slip, const TableBytes& bytes)
{
    const slip::Span span = slip::entries_of(slip, bytes);
    const sine_table::Entries entries = slip::entries_read(slip.reading, bytes);
    std::size_t close_entries = 0;
    constexpr std::size_t block = 256;
    std::vector<std::size_t> k;
    std::vector<double> values;
    for (std::size_t first = span.first; first < span.end; first += block) {
        const std::size_t n = std::min(block, span.end - first);
        k.resize(n);
        values.resize(n);
        std::iota(k.begin(), k.end(), first);
        entries.read(first, n, values.data(), nullptr);
        close_entries += judge_values(slip, k, values, span.end, false).tally.close;
    }
    return {close_entries, span.end - span.first};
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
