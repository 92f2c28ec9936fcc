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

bool ErrorClasses::beyond_tolerance(float entry, const Verdict& verdict) const
{
    return bit_for_bit_ ? !sine_table::same_bits(entry, verdict.correctly_rounded) : verdict.rank > tolerance_index_;
}

std::size_t ErrorClasses::row(const Verdict& verdict) const
{
    if (std::isinf(verdict.error)) {
        return not_finite_row;
    }
    return verdict.rank - (verdict.rank > tolerance_index_ ? 1 : 0);
}

void Summary::count(const ErrorClasses& classes, std::size_t k, Angle angle, float entry, const Verdict& verdict)
{
    correctly_rounded += sine_table::same_bits(entry, verdict.correctly_rounded) ? 1 : 0;
    ++rows[classes.row(verdict)];
    const bool is_beyond = classes.beyond_tolerance(entry, verdict);
    if (is_beyond) {
        ++beyond;
        if (!first_beyond) {
            first_beyond = Named{k, angle, entry, verdict, true};
        }
    }
    if (verdict.error > worst.verdict.error) {
        worst = {k, angle, entry, verdict, is_beyond};
    }
    if (verdict.absolute_error > worst_absolute.verdict.absolute_error) {
        worst_absolute = {k, angle, entry, verdict, is_beyond};
    }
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

std::string list_line(const Options& options, const Named& named)
{
    std::string line;
    append(line, "%zu\t%s\t%.9g\t%.9g\t%s\t%s\n", named.k, angle_text(named.angle).c_str(),
           static_cast<double>(named.entry), static_cast<double>(named.verdict.correctly_rounded),
           error_text(named.angle, named.entry, named.verdict.error, options.tolerance, named.beyond).c_str(),
           absolute_error_text(named.angle, named.entry, named.verdict).c_str());
    return line;
}

namespace {

// Measures entries first to end - 1 in order against their angles, a chunk
// at a time, and calls visit(k, angle, entry, verdict) for each.
template <typename Visit>
void measure_entries(AngleSet angles, const Table& table, std::size_t first, std::size_t end, Thresholds thresholds,
                     Visit visit)
{
    // On the stack, since a stretch's worth on the heap goes back to the
    // system when freed, and mapping it again for each stretch costs more
    // than measuring the stretch.
    constexpr std::size_t chunk = 512;
    std::array<Angle, chunk> chunk_angles;
    std::array<float, chunk> entries;
    std::array<Verdict, chunk> verdicts;
    Angle next = angle_of(angles, std::min(first, angle_count(angles) - 1));
    for (std::size_t start = first; start < end; start += chunk) {
        const std::size_t count = std::min(chunk, end - start);
        for (std::size_t k = 0; k < count; ++k) {
            chunk_angles[k] = next;
            next = sine_table::next_angle(next);
            entries[k] = table.entry(start + k);
        }
        measure({chunk_angles.data(), count}, {entries.data(), count}, thresholds, {verdicts.data(), count});
        for (std::size_t k = 0; k < count; ++k) {
            visit(start + k, chunk_angles[k], entries[k], verdicts[k]);
        }
    }
}

} // namespace

Checked check_entries(const Options& options, const Table& table, bool plotted)
{
    const ErrorClasses classes(options.tolerance);
    auto check = [&](std::size_t first, std::size_t end) {
        Checked part;
        part.summary.entries = end - first;
        if (plotted) {
            part.plot = std::make_unique<Plot>(options.tolerance, options.tolerance_text);
        }
        measure_entries(options.angles, table, first, end, classes.thresholds(),
                        [&](std::size_t k, Angle angle, float entry, const Verdict& verdict) {
                            part.summary.count(classes, k, angle, entry, verdict);
                            const bool beyond = classes.beyond_tolerance(entry, verdict);
                            if (beyond && options.list) {
                                const Named named{k, angle, entry, verdict, true};
                                part.list += options.json ? json_listed(options, named) : list_line(options, named);
                            }
                            if (part.plot) {
                                part.plot->add(k, angle, verdict.error, beyond);
                            }
                        });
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
