#include "sine_table_check/measure/measure_entries.hpp"

#include "sine_table/sweep.hpp"
#include "sine_table_check/measure/parallel.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace sine_table_check {

Measured measure_entries(const Options& options, const Table& table, bool plotted)
{
    const ErrorClasses classes(options.tolerance);
    const QuickVerdictWriter& writer = chosen_quick_verdict_writer();
    // An entry whose verdict the double sine settles is in the first row and
    // within the tolerance, unless that is 0: its counts and the largest
    // errors are all it changes, and the plot's bins. A chunk of such
    // entries, nearly every chunk of a good table, is counted whole.
    const bool settled_within = !classes.bit_for_bit();
    auto check = [&](std::size_t first, std::size_t end) {
        Measured part;
        part.summary.entries = end - first;
        if (plotted) {
            part.bins.emplace();
        }
        // On the stack, since a stretch's worth on the heap goes back to the
        // system when freed, and mapping it again for each stretch costs
        // more than measuring the stretch.
        std::array<float, quick_chunk> entries;
        QuickVerdicts quick;
        const unsigned long unit = sine_table::unit_of(options.angles);
        // Whether the chunk before settled fewer than half its verdicts.
        bool far_off = false;
        for (std::size_t start = first, count = 0; start < end; start += count) {
            // A chunk of one progression, as the measuring makes the angles
            // (the sweep's 23 runs end a few chunks early).
            const sine_table::Progression progression = sine_table::progression_at(options.angles, start);
            count = std::min({quick_chunk, end - start, progression.count});
            // With a plot, a chunk ends where its bin does: the largest
            // error of the chunk is then one of its bin's.
            if (part.bins) {
                count = ErrorBins::in_one_bin(progression, unit, count);
            }
            for (std::size_t k = 0; k < count; ++k) {
                entries[k] = table.entry(start + k);
            }
            measure_quickly(writer, progression, unit, {entries.data(), count}, classes.thresholds(), quick, far_off);
            far_off = 2 * quick.settled_count < count;
            if (settled_within && quick.settled_count == count) {
                part.summary.count_settled(start, quick.x, unit, entries, quick, count);
                if (part.bins) {
                    part.bins->add_settled(start, {quick.x.data(), count}, unit, quick);
                }
                continue;
            }
            if (settled_within && !options.list && quick.ranked_count == count) {
                part.summary.count_ranked(classes, start, quick.x, unit, entries, quick, count);
                if (part.bins) {
                    for (std::size_t k = 0; k < count; ++k) {
                        part.bins->add(start + k, {quick.x[k], unit}, quick.error[k],
                                       classes.beyond_rank(quick.rank_of(k)));
                    }
                }
                continue;
            }
            for (std::size_t k = 0; k < count; ++k) {
                const Angle angle{quick.x[k], unit};
                const Verdict verdict = verdict_of(quick, k, angle, entries[k], classes.thresholds());
                const bool beyond = part.summary.count(classes, start + k, angle, entries[k], verdict);
                if (beyond && options.list) {
                    part.beyond.push_back({start + k, angle, entries[k], verdict, true});
                }
                if (part.bins) {
                    part.bins->add(start + k, angle, verdict.error, beyond);
                }
            }
        }
        return part;
    };
    std::vector<Measured> parts = in_parallel(table.entries(), check);
    Measured whole = std::move(parts[0]);
    for (std::size_t p = 1; p < parts.size(); ++p) {
        whole.summary.add(parts[p].summary);
        whole.beyond.insert(whole.beyond.end(), parts[p].beyond.begin(), parts[p].beyond.end());
        if (whole.bins) {
            whole.bins->add(*parts[p].bins);
        }
    }
    whole.needed = angle_count(options.angles);
    return whole;
}

} // namespace sine_table_check
