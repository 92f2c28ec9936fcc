#include "sine_table_check/render/plot_layout.hpp"

#include "sine_table_check/render/error_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sine_table_check::plot {

// mantissa × 10^exponent as a tick label: plainly from 0.0001 to 50000,
// else as 2e-5.
namespace {

std::string tick_text(int mantissa, int exponent)
{
    char text[32];
    if (std::abs(exponent) <= 4) {
        (void)std::snprintf(text, sizeof text, "%.*f", std::max(0, -exponent), mantissa * std::pow(10.0, exponent));
    } else {
        (void)std::snprintf(text, sizeof text, "%de%d", mantissa, exponent);
    }
    return text;
}

} // namespace

// The error axis's ticks, four or more: 1, 2 and 5 of each decade over one
// or two decades, else whole decades, every so many so that there are at
// most nine.
std::vector<Tick> ticks_of(const Scale& scale)
{
    std::vector<Tick> ticks;
    const int decades = scale.high - scale.low;
    if (decades < 3) {
        for (int exponent = scale.low; exponent <= scale.high; ++exponent) {
            for (const int mantissa : {1, 2, 5}) {
                if (exponent < scale.high || mantissa == 1) {
                    ticks.push_back({mantissa * std::pow(10.0, exponent), tick_text(mantissa, exponent)});
                }
            }
        }
        return ticks;
    }
    const int decades_per_tick = (decades + 7) / 8;
    for (int exponent = scale.low; exponent <= scale.high; exponent += decades_per_tick) {
        ticks.push_back({std::pow(10.0, exponent), tick_text(1, exponent)});
    }
    return ticks;
}

Tolerance tolerance_of(const Page& page, double tolerance, std::string label, const std::vector<Box>& markers)
{
    Tolerance line{page.scale.y(tolerance), std::move(label), right - 4, 0, false};
    const double width = label_width(line.label);
    const Box area{left, top, right, bottom};
    // Above the line, else below it; where neither is free, at the right
    // end above.
    const std::array<double, 2> baselines = {line.y - 6, line.y + line_height};
    for (double x2 = right - 4; x2 - width >= left + 4; x2 -= 4) {
        for (const double baseline : baselines) {
            const Box box = label_box(x2 - width, baseline, width);
            if (box.within(area) && !overlaps_any(box, page.beyond_bars) && !overlaps_any(box, markers)) {
                line.label_x2 = x2;
                line.baseline = baseline;
                return line;
            }
        }
    }
    line.in_band = true;
    return line;
}

// Worst entries this many pixels apart or less are one place, and get one
// label, at the worst of them; the label counts the entries beyond the
// tolerance in every bin of the place.
constexpr double one_place = 24;

std::vector<Label> places_of(const Page& page, const ErrorBins& errors, const PlotWords& words)
{
    std::vector<Label> places;
    std::vector<ErrorBins::Worst> worst_of_place;
    auto add_place = [&](const ErrorBins::Worst& worst) {
        const double x = page.x(degrees_of(worst.angle));
        const bool near = std::any_of(places.begin(), places.end(),
                                      [&](const Label& place) { return std::fabs(place.marker_x - x) <= one_place; });
        if (!near && places.size() < ErrorBins::labels) {
            places.push_back({x, std::isfinite(worst.error) ? page.scale.y(worst.error) : top, "", 0, 0, {}, false});
            worst_of_place.push_back(worst);
        }
    };
    for (const ErrorBins::Worst& worst : errors.worst()) {
        add_place(worst);
    }
    // The worst entries may all be of a few places (three bad entries in a
    // degree): the other places beyond the tolerance, worst first, each by
    // the worst entry of its half degree, until there are as many places.
    std::vector<std::size_t> beyond_bins;
    for (std::size_t k = 0; k < page.shown; ++k) {
        if (page.all[k].beyond > 0) {
            beyond_bins.push_back(k);
        }
    }
    std::stable_sort(beyond_bins.begin(), beyond_bins.end(),
                     [&](std::size_t a, std::size_t b) { return page.all[a].max_error > page.all[b].max_error; });
    for (const std::size_t k : beyond_bins) {
        const ErrorBins::Bin& bin = page.all[k];
        add_place({bin.entry, sine_table::angle_of(words.angles, bin.entry), bin.max_error});
    }
    // Each bin's entries beyond the tolerance, to the nearest place.
    std::vector<std::size_t> counts(places.size(), 0);
    const double bar_width = page.bar_width();
    for (std::size_t k = 0; k < page.shown; ++k) {
        if (page.all[k].beyond == 0) {
            continue;
        }
        const double middle = left + bar_width * (static_cast<double>(k) + 0.5);
        std::size_t nearest = places.size();
        for (std::size_t p = 0; p < places.size(); ++p) {
            const double distance = std::fabs(places[p].marker_x - middle);
            if (distance <= one_place + bar_width &&
                (nearest == places.size() || distance < std::fabs(places[nearest].marker_x - middle))) {
                nearest = p;
            }
        }
        if (nearest < places.size()) {
            counts[nearest] += page.all[k].beyond;
        }
    }
    for (std::size_t p = 0; p < places.size(); ++p) {
        const ErrorBins::Worst& worst = worst_of_place[p];
        char text[96];
        if (counts[p] <= 1) {
            (void)std::snprintf(text, sizeof text, "entry %zu, %s\u00B0", worst.entry,
                                angle_text(words.angles, worst.angle).c_str());
        } else {
            (void)std::snprintf(text, sizeof text, "%zu entries beyond the tolerance near %.1f\u00B0", counts[p],
                                degrees_of(worst.angle));
        }
        places[p].text = text;
    }
    return places;
}

// Lines from a label's marker that a label may sit at without a line
// leading to it.
constexpr int lines_beside = 1;
constexpr int most_lines_away = 3;

// Places each label, worst first: beside its marker, on either side, at
// its height or a line or a few away, where it hides no other label, no
// marker and no bar beyond the tolerance; else in the band. Returns the
// band's rows.
std::size_t lay_out(std::vector<Label>& labels, const Page& page, const Tolerance& tolerance,
                    const std::vector<Box>& markers)
{
    const Box area{left, top, right, bottom};
    std::vector<Box> taken = markers;
    taken.insert(taken.end(), page.bars.begin(), page.bars.end());
    std::vector<std::vector<std::pair<double, double>>> rows;
    // The tolerance's label in the band's first row, and its leader down
    // through the rows under it and the plot to the line, which no label
    // crosses.
    std::optional<double> leader;
    if (tolerance.in_band) {
        rows.push_back({{tolerance.label_x2 - label_width(tolerance.label), tolerance.label_x2}});
        leader = tolerance.label_x2 - label_width(tolerance.label) / 2;
        taken.push_back({*leader - 2, top, *leader + 2, tolerance.y});
    } else {
        taken.push_back(tolerance.box());
    }
    for (Label& label : labels) {
        const double width = label_width(label.text);
        bool placed = false;
        for (int step = 0; step <= 2 * most_lines_away && !placed; ++step) {
            // 0, 1 down, 1 up, 2 down, 2 up, ... lines from the marker.
            const int lines = (step % 2 == 1 ? 1 : -1) * ((step + 1) / 2);
            const double baseline = label.marker_y + 4 + static_cast<double>(lines) * line_height;
            for (const double x1 : {label.marker_x + 8, label.marker_x - 8 - width}) {
                const Box box = label_box(x1, baseline, width);
                if (box.within(area) && !overlaps_any(box, taken)) {
                    label.x1 = x1;
                    label.baseline = baseline;
                    label.leader = std::abs(lines) > lines_beside;
                    taken.push_back(box);
                    placed = true;
                    break;
                }
            }
        }
        if (placed) {
            continue;
        }
        // In the band: centred over the marker, in the first row with room;
        // beside the tolerance's leader where it would cross it.
        double x1 = std::clamp(label.marker_x - width / 2, left, right - width);
        constexpr double clear_of_the_leader = 6;
        if (leader && x1 - clear_of_the_leader < *leader && *leader < x1 + width + clear_of_the_leader) {
            x1 = *leader + clear_of_the_leader + width <= right ? *leader + clear_of_the_leader
                                                                : *leader - clear_of_the_leader - width;
        }
        const auto free = [&](const std::vector<std::pair<double, double>>& row) {
            return std::none_of(row.begin(), row.end(), [&](const std::pair<double, double>& other) {
                return x1 < other.second + 8 && other.first < x1 + width + 8;
            });
        };
        std::size_t row = 0;
        while (row < rows.size() && !free(rows[row])) {
            ++row;
        }
        if (row == rows.size()) {
            rows.emplace_back();
        }
        rows[row].emplace_back(x1, x1 + width);
        label.x1 = x1;
        label.band_row = row;
        label.leader = true;
    }
    return rows.size();
}

} // namespace sine_table_check::plot
