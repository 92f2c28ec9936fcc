#include "sine_table_check/measure/measure_entries.hpp"

#include "sine_table/entries.hpp"
#include "sine_table/entry_decisions.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table_check/measure/parallel.hpp"
#include "sine_table_check/measure/settled_verdicts.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace sine_table_check {

namespace {

// What a pass over the entries is for: the report's figures, the listing,
// or the largest error among the entries whose correctly rounded value is
// a normal number, which the entries at 0 and among the subnormals, with
// their tiny ulps, may hide.
enum class Pass { measure, list, normal };

// What the measuring of entries first to end - 1 starts from: no entry
// counted yet, and the plot's bins where plotted.
Measured part_of(std::size_t first, std::size_t end, bool plotted)
{
    Measured part;
    part.summary.entries = end - first;
    if (plotted) {
        part.bins.emplace();
    }
    return part;
}

// Counts an entry of its verdict for the pass, where the pass counts it: in
// the summary, the listing and the bins.
void count_entry(Measured& part, const ErrorClasses& classes, const sine_table::Format& format, Pass pass,
                 bool listed_all, Named entry)
{
    if (pass == Pass::normal && !sine_table::is_normal_value(format, entry.verdict.correctly_rounded)) {
        return;
    }
    entry.beyond = part.summary.count(classes, entry.k, entry.angle, entry.entry, entry.bits, entry.verdict);
    if (pass == Pass::list && (entry.beyond || listed_all)) {
        part.listed.push_back(entry);
    }
    if (part.bins) {
        part.bins->add(entry.k, entry.angle, entry.verdict.error, entry.beyond);
    }
}

// The entries of a layout of another format than binary32, a chunk at a
// time: each one's verdict from its double sine, or MPFR's. A chunk of
// entries that the double sines all settle within the tolerance (of an
// integer format, binary16 or bfloat16) is counted whole, as
// measure_stretch counts binary32 ones.
Measured measure_other_format(const Options& options, const sine_table::Entries& table, const ErrorClasses& classes,
                              std::size_t first, std::size_t end, bool plotted, bool listed_all, Pass pass)
{
    const sine_table::Layout& layout = options.layout;
    Measured part = part_of(first, end, plotted);
    std::array<double, quick_chunk> values;
    std::array<std::uint64_t, quick_chunk> bits;
    std::array<double, quick_chunk> sines;
    std::array<double, quick_chunk> precise_hi;
    std::array<double, quick_chunk> precise_lo;
    SettledVerdicts settled;
    // The kernels settle the formats whose rounding the double sine decides.
    const bool counted_whole =
        sine_table::double_sine_decides(*layout.format) && !classes.bit_for_bit() && pass == Pass::measure;
    const IntegerTarget integer = integer_target(layout);
    const FloatTarget floating = float_target(layout);
    const double first_threshold = classes.thresholds().front();
    const VectorKernels& kernels = chosen_vector_kernels();
    const unsigned long unit = sine_table::unit_of(layout.angles);
    const sine_table::detail::UnitScales scales = sine_table::detail::unit_scales(unit);
    for (std::size_t start = first, count = 0; start < end; start += count) {
        const sine_table::Progression progression = sine_table::progression_at(layout.angles, start);
        count = std::min({quick_chunk, end - start, progression.count});
        // With a plot, a chunk ends where its bin does, so that one bin
        // counts a chunk counted whole.
        if (part.bins) {
            count = ErrorBins::in_one_bin(progression, unit, count);
        }
        table.read(start, count, values.data(), bits.data());
        kernels.sines_along(progression, count, scales, sines.data());
        if (counted_whole) {
            if (layout.format->integer) {
                kernels.settle_integers(sines.data(), values.data(), count, integer, first_threshold, settled);
            } else {
                kernels.settle_floats(sines.data(), values.data(), count, floating, first_threshold, settled);
            }
            if (settled.settled_count == count) {
                part.summary.count_settled(start, progression, unit, values, bits, settled, count);
                if (part.bins) {
                    part.bins->add_settled(start, {progression.x(0), unit}, count, settled.error, settled.most_error);
                }
                continue;
            }
        }
        // binary64's verdicts start from the precise sines, in lanes too.
        if (!sine_table::double_sine_decides(*layout.format)) {
            sine_table::precise_sines(progression, unit, count, precise_hi.data(), precise_lo.data());
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Angle angle{progression.x(static_cast<int>(k)), unit};
            const Verdict verdict =
                sine_table::double_sine_decides(*layout.format)
                    ? layout_verdict(layout, angle, sines[k], values[k], classes.thresholds())
                    : precise_verdict(layout, angle, {precise_hi[k], precise_lo[k]}, values[k], classes.thresholds());
            count_entry(part, classes, *layout.format, pass, listed_all,
                        {start + k, angle, values[k], verdict, false, bits[k], {}});
        }
    }
    return part;
}

// The exact errors of a named entry that is finite, for a report that
// prints them whole: some microseconds each, from MPFR.
void add_exact_errors(const sine_table::Layout& layout, Named& named)
{
    if (std::isfinite(named.entry)) {
        named.exact = exact_errors(layout, named.angle, named.entry);
    }
}

// Entries first to end - 1, for the pass: with the entries that --list
// lists where listing, and with what else the plan asks for of them.
Measured measure_stretch(const Options& options, const Plan& plan, const sine_table::Entries& table,
                         std::size_t stretch_first, std::size_t stretch_end, Pass pass)
{
    const bool listing = pass == Pass::list;
    const bool plotted = plan.bins && pass == Pass::measure;
    const sine_table::Layout& layout = options.layout;
    const ErrorClasses classes(options.tolerance);
    const VectorKernels& kernels = chosen_vector_kernels();
    // An entry whose verdict the double sine settles is in the first row and
    // within the tolerance, unless that is 0: its counts and the largest
    // errors are all it changes, and the plot's bins. A chunk of such
    // entries, nearly every chunk of a good table, is counted whole.
    // (Every entry is looked at where only those of normal values count.)
    const bool settled_within = !classes.bit_for_bit() && pass != Pass::normal;
    // Every entry is listed with --list=all: no chunk is counted whole.
    const bool listed_all = listing && plan.listed == Listed::all;
    auto measure_part = [&](std::size_t from, std::size_t to) {
        const std::size_t first = stretch_first + from;
        const std::size_t end = stretch_first + to;
        // binary32's entries, sintab.bin's, have vector kernels of their own.
        if (layout.format != &sine_table::binary32_format) {
            return measure_other_format(options, table, classes, first, end, plotted, listed_all, pass);
        }
        Measured part = part_of(first, end, plotted);
        // On the stack, since a stretch's worth on the heap goes back to the
        // system when freed, and mapping it again for each stretch costs
        // more than measuring the stretch.
        std::array<double, quick_chunk> values;
        std::array<std::uint64_t, quick_chunk> bits;
        QuickVerdicts quick;
        const unsigned long unit = sine_table::unit_of(layout.angles);
        // Whether the chunk before settled fewer than half its verdicts.
        bool far_off = false;
        for (std::size_t start = first, count = 0; start < end; start += count) {
            // A chunk of one progression, as the measuring makes the angles
            // (the sweep's 23 runs end a few chunks early).
            const sine_table::Progression progression = sine_table::progression_at(layout.angles, start);
            count = std::min({quick_chunk, end - start, progression.count});
            // With a plot, a chunk ends where its bin does: the largest
            // error of the chunk is then one of its bin's.
            if (part.bins) {
                count = ErrorBins::in_one_bin(progression, unit, count);
            }
            // The entries' bits are read only where a chunk is not settled
            // whole (as likely not, after one far off) or is listed, or for an
            // entry of it that the summary names.
            const bool bits_read = far_off || listing;
            table.read(start, count, values.data(), bits_read ? bits.data() : nullptr);
            measure_quickly(kernels, progression, unit, {values.data(), count}, classes.thresholds(), quick, far_off);
            far_off = 2 * quick.settled_count < count;
            if (settled_within && !listed_all && quick.settled_count == count) {
                part.summary.count_settled(
                    start, quick.x, unit, values, [&](std::size_t c) { return table.bits(start + c); }, quick, count);
                if (part.bins) {
                    part.bins->add_settled(start, {quick.x[0], unit}, count, quick.error, quick.most_error);
                }
                continue;
            }
            if (!bits_read) {
                table.read(start, count, values.data(), bits.data());
            }
            if (settled_within && !listing && quick.ranked_count == count) {
                part.summary.count_ranked(classes, start, quick.x, unit, values, bits, quick, count);
                if (part.bins) {
                    for (std::size_t k = 0; k < count; ++k) {
                        part.bins->add(start + k, {quick.x[k], unit}, quick.error[k],
                                       classes.beyond_rank(quick.rank_of(k), values[k], quick.correctly_rounded[k]));
                    }
                }
                continue;
            }
            for (std::size_t k = 0; k < count; ++k) {
                const Angle angle{quick.x[k], unit};
                const Verdict verdict = verdict_of(quick, k, angle, values[k], classes.thresholds());
                count_entry(part, classes, *layout.format, pass, listed_all,
                            {start + k, angle, values[k], verdict, false, bits[k], {}});
            }
        }
        return part;
    };
    // The JSON prints the listed entries' errors whole: their exact errors
    // take most of the time then, in stretches small enough for a block of
    // the listing to be shared by the threads.
    const bool exact_listed = listing && plan.exact_errors;
    auto check = [&](std::size_t from, std::size_t to) {
        Measured part = measure_part(from, to);
        if (exact_listed) {
            for (Named& named : part.listed) {
                add_exact_errors(layout, named);
            }
        }
        return part;
    };
    // Stretches of 4096 entries, or of a 512th of a larger table: threads
    // on neighbouring stretches of a few pages each fault the same pages of
    // the mapping in, and wait for each other in the kernel, while 512
    // stretches still share the work out evenly.
    const std::size_t entries = stretch_end - stretch_first;
    const std::size_t stretch = std::max<std::size_t>(4096, entries / 512);
    constexpr std::size_t exact_listed_stretch = 512;
    std::vector<Measured> parts = in_parallel(entries, check, exact_listed ? exact_listed_stretch : stretch);
    Measured whole = std::move(parts[0]);
    for (std::size_t p = 1; p < parts.size(); ++p) {
        whole.summary.add(parts[p].summary);
        whole.listed.insert(whole.listed.end(), parts[p].listed.begin(), parts[p].listed.end());
        if (whole.bins) {
            whole.bins->add(*parts[p].bins);
        }
    }
    whole.needed = layout.entries();
    if (plan.exact_errors && !listing && whole.summary.entries > 0) {
        add_exact_errors(layout, whole.summary.worst);
        add_exact_errors(layout, whole.summary.worst_absolute);
    }
    return whole;
}

// The largest error among the entries of normal correctly rounded values,
// where it is not the largest of all: where that is a finite error at 0 or
// among the subnormals.
std::optional<Named> worst_normal(const Options& options, const Plan& plan, const sine_table::Entries& table,
                                  const Summary& summary)
{
    const sine_table::Layout& layout = options.layout;
    const Named& worst = summary.worst;
    if (summary.entries == 0 || !std::isfinite(worst.verdict.error) ||
        sine_table::is_normal_value(*layout.format, worst.verdict.correctly_rounded)) {
        return std::nullopt;
    }
    Measured normal = measure_stretch(options, plan, table, 0, summary.entries, Pass::normal);
    // (None where every entry's value is 0 or subnormal.)
    if (normal.summary.worst.verdict.error < 0) {
        return std::nullopt;
    }
    return normal.summary.worst;
}

} // namespace

Measured measure_entries(const Options& options, const Plan& plan, TableBytes bytes)
{
    const sine_table::Entries table(options.layout, bytes);
    Measured measured = measure_stretch(options, plan, table, 0, table.count(), Pass::measure);
    measured.worst_normal = worst_normal(options, plan, table, measured.summary);
    return measured;
}

Summary measure_layout(const Options& options, const Plan& plan, TableBytes bytes)
{
    Plan summary_alone = plan;
    summary_alone.bins = false;
    const sine_table::Entries table(options.layout, bytes);
    return measure_stretch(options, summary_alone, table, 0, table.count(), Pass::measure).summary;
}

std::vector<Named> listed_entries(const Options& options, const Plan& plan, TableBytes bytes, std::size_t first,
                                  std::size_t end)
{
    const sine_table::Entries table(options.layout, bytes);
    return measure_stretch(options, plan, table, first, std::min(end, table.count()), Pass::list).listed;
}

} // namespace sine_table_check
