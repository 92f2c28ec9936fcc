#include "sine_table_check/summary.hpp"

#include "sine_table_check/json_report.hpp"

#include "sine_table/sweep.hpp"
#include "sine_table/table.hpp"
#include "sine_table_check/parallel.hpp"
#include "sine_table_check/text.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace sine_table_check {

ErrorClasses::ErrorClasses(double tolerance) : bit_for_bit_(tolerance == 0)
{
    std::copy(bounds.begin(), bounds.end(), values_.begin());
    values_.back() = tolerance;
    std::sort(values_.begin(), values_.end());
    tolerance_index_ =
        static_cast<std::size_t>(std::lower_bound(values_.begin(), values_.end(), tolerance) - values_.begin());
}

void Summary::add(const Summary& next)
{
    entries += next.entries;
    correctly_rounded += next.correctly_rounded;
    beyond += next.beyond;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] += next.rows[row];
    }
    if (next.worst.verdict.error > worst.verdict.error) {
        worst = next.worst;
    }
    if (next.worst_absolute.verdict.absolute_error > worst_absolute.verdict.absolute_error) {
        worst_absolute = next.worst_absolute;
    }
    if (!first_beyond) {
        first_beyond = next.first_beyond;
    }
}

void Summary::count_ranked(const ErrorClasses& classes, std::size_t start, std::span<const double> x,
                           unsigned long unit, std::span<const float> entries, const QuickVerdicts& quick,
                           std::size_t count)
{
    correctly_rounded += quick.correctly_rounded_count;
    std::size_t first_here = count;
    for (std::size_t c = 0; c < count; ++c) {
        ++rows[std::isinf(quick.error[c]) ? not_finite_row : classes.row_of_rank(quick.rank_of(c))];
        const bool is_beyond = classes.beyond_rank(quick.rank_of(c));
        beyond += is_beyond ? 1 : 0;
        first_here = is_beyond && first_here == count ? c : first_here;
    }
    auto named = [&](std::size_t c) {
        const Angle angle{x[c], unit};
        const Verdict verdict{quick.correctly_rounded[c], quick.error[c], quick.rank_of(c), quick.absolute_error[c]};
        return Named{start + c, angle, entries[c], verdict, classes.beyond_rank(quick.rank_of(c))};
    };
    if (!first_beyond && first_here < count) {
        first_beyond = named(first_here);
    }
    // The first of the largest, which a later chunk's equal does not
    // displace.
    if (quick.most_error > worst.verdict.error) {
        worst = named(first_of(quick.error, quick.most_error, count));
    }
    if (quick.most_absolute_error > worst_absolute.verdict.absolute_error) {
        worst_absolute = named(first_of(quick.absolute_error, quick.most_absolute_error, count));
    }
}

std::string list_line(const Options& options, const Named& named)
{
    std::string line;
    append(line, "%zu\t%s\t%.9g\t%.9g\t%s\t%s\n", named.k, angle_text(named.angle).c_str(),
           static_cast<double>(named.entry), static_cast<double>(named.verdict.correctly_rounded),
           error_text(named.angle, named.entry, named.verdict.error, options.tolerance, named.beyond).c_str(),
           absolute_error_text(named.angle, named.entry, named.verdict).c_str());
    return line;
}

Checked check_entries(const Options& options, const Table& table, bool plotted)
{
    const ErrorClasses classes(options.tolerance);
    const QuickVerdictWriter& writer = chosen_quick_verdict_writer();
    // An entry whose verdict the double sine settles is in the first row and
    // within the tolerance, unless that is 0: its counts and the largest
    // errors are all it changes, and the plot's bins. A chunk of such
    // entries, nearly every chunk of a good table, is counted whole.
    const bool settled_within = !classes.bit_for_bit();
    auto check = [&](std::size_t first, std::size_t end) {
        Checked part;
        part.summary.entries = end - first;
        if (plotted) {
            part.plot = std::make_unique<Plot>(options.tolerance, options.tolerance_text);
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
            if (part.plot) {
                count = Plot::in_one_bin(progression, unit, count);
            }
            for (std::size_t k = 0; k < count; ++k) {
                entries[k] = table.entry(start + k);
            }
            measure_quickly(writer, progression, unit, {entries.data(), count}, classes.thresholds(), quick, far_off);
            far_off = 2 * quick.settled_count < count;
            if (settled_within && quick.settled_count == count) {
                part.summary.count_settled(start, quick.x, unit, entries, quick, count);
                if (part.plot) {
                    part.plot->add_settled(start, {quick.x.data(), count}, unit, quick);
                }
                continue;
            }
            if (settled_within && !options.list && quick.ranked_count == count) {
                part.summary.count_ranked(classes, start, quick.x, unit, entries, quick, count);
                if (part.plot) {
                    for (std::size_t k = 0; k < count; ++k) {
                        part.plot->add(start + k, {quick.x[k], unit}, quick.error[k],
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
                    const Named named{start + k, angle, entries[k], verdict, true};
                    part.list += options.json ? json_listed(options, named) : list_line(options, named);
                }
                if (part.plot) {
                    part.plot->add(start + k, angle, verdict.error, beyond);
                }
            }
        }
        return part;
    };
    std::vector<Checked> parts = in_parallel(table.entries(), check);
    Checked whole = std::move(parts[0]);
    for (std::size_t p = 1; p < parts.size(); ++p) {
        whole.summary.add(parts[p].summary);
        whole.list += parts[p].list;
        if (whole.plot) {
            whole.plot->add(*parts[p].plot);
        }
    }
    return whole;
}

} // namespace sine_table_check
