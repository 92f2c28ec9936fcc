/*
 * Appends the SVG markup of one or two panels to a string that the caller owns. put_use_panels
 * opens a shifted group for each panel, and the panel functions then draw in coordinates whose 0
 * is the panel's own top, within the area bounds they share. Each panel first fixes its vertical
 * scale from the measured figures, then writes grid, tick words, data and frame, so that later
 * shapes lie over earlier ones. use_panels_height and put_use_panels both go by plot.figures and
 * its tone, and must agree on how many panels there are.
 */
#include "sine_table_check/render/plot_use.hpp"

#include "sine_table/text.hpp"
#include "sine_table_check/render/plot_layout.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sine_table_check {

using sine_table::append;

namespace {

using plot::left;
using plot::right;

// A panel: its title's line, then its plotting area, then the ticks' and
// the axis's words under it.
constexpr double panel_height = 330;
// Both bounds are measured from the panel's top. The lowest words stand at area_bottom + 50 = 318,
// which leaves 12 of the 330 units before the next panel.
constexpr double area_top = 48;
constexpr double area_bottom = 268;
constexpr const char* band_colour = "#1f77b4";
constexpr const char* spur_colour = "#d62728";

// The least of 1, 2 and 5 times a power of ten that is at least x > 0.
double round_bound(double x)
{
    // The power of ten at or below x. For x = 0.037 the logarithm is about -1.43, its floor -2 and
    // decade 0.01; steps 1 and 2 fall short, and 5 gives 0.05.
    const double decade = std::pow(10.0, std::floor(std::log10(x)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        // The slack keeps an x that rounding has put a hair above a step, say 0.2000000000000001,
        // from jumping on to 0.5. The bound may then lie just under x, which the clamp in the
        // caller's y absorbs.
        if (step * decade >= x * (1 - 1e-12)) {
            return step * decade;
        }
    }
    return 10 * decade;
}

void put_title(std::string& out, const std::string& title)
{
    // The title goes into the markup as it stands, so it must hold no bare "<" or "&".
    append(out, "<text x=\"%.0f\" y=\"24\" font-weight=\"bold\">%s</text>\n", left, title.c_str());
}

void put_frame(std::string& out)
{
    append(out, "<path class=\"axes\" d=\"M%.0f %.0f V%.0f H%.0f\" fill=\"none\" stroke=\"#222\"/>\n", left, area_top,
           area_bottom, right);
}

// The function's error, a band from the least to the largest in each half
// degree of the turn, on a linear scale about 0.
void put_function_panel(std::string& out, const UsePlot& plot)
{
    const ErrorEnvelope& envelope = plot.figures->envelope;
    const auto bins = static_cast<double>(ErrorEnvelope::bins);
    double most = 0;
    for (std::size_t k = 0; k < ErrorEnvelope::bins; ++k) {
        most = std::max({most, std::fabs(envelope.low[k]), std::fabs(envelope.high[k])});
    }
    // An error of 0 everywhere has no logarithm to take, so the bound is then 1. With per_unit
    // 32767 and a largest error of 0.0001, the scaled error 3.2767 gives a bound of 5.
    const double bound = most > 0 ? round_bound(most * plot.per_unit) : 1;
    auto y = [&](double error) {
        const double middle = (area_top + area_bottom) / 2;
        // SVG's y grows downward, hence the minus. The middle is 158 and half the height 110, so
        // an error of +bound lands on 48 and one of -bound on 268.
        return middle - (area_bottom - area_top) / 2 * std::clamp(error * plot.per_unit / bound, -1.0, 1.0);
    };
    auto x = [&](double degrees) { return left + (right - left) * degrees / 360; };
    put_title(out, plot.function_title);
    append(out, "<g class=\"grid\" stroke=\"#ddd\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        append(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\"/>\n", x(degrees), area_top, x(degrees),
               area_bottom + 5);
    }
    for (int tick = -2; tick <= 2; ++tick) {
        const double level = area_bottom - (area_bottom - area_top) * (tick + 2) / 4;
        append(out, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>\n", left - 5, level, right, level);
    }
    append(out, "</g>\n<g class=\"ticks\" fill=\"#222\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        append(out, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%d\u00B0</text>\n", x(degrees),
               area_bottom + 22, degrees);
    }
    // The same five levels as the grid lines above, which must stay in step with these words. A
    // bound of 5 gives -5, -2.5, 0, 2.5 and 5 from the bottom up.
    for (int tick = -2; tick <= 2; ++tick) {
        const double level = area_bottom - (area_bottom - area_top) * (tick + 2) / 4;
        append(out, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%.3g</text>\n", left - 9, level + 4,
               bound * tick / 2);
    }
    append(out, "</g>\n");
    // Up along the largest, back along the least.
    append(out, "<path class=\"function-error\" fill=\"%s\" stroke=\"%s\" stroke-width=\"0.5\" d=\"M%.1f %.2f",
           band_colour, band_colour, x(0), y(envelope.high[0]));
    // Each bin gives two points of one height, at its left and right sides, so the edge is a
    // staircase and nothing is interpolated between bins.
    for (std::size_t k = 0; k < ErrorEnvelope::bins; ++k) {
        const double from = x(360 * static_cast<double>(k) / bins);
        const double to = x(360 * static_cast<double>(k + 1) / bins);
        append(out, "L%.1f %.2fL%.1f %.2f", from, y(envelope.high[k]), to, y(envelope.high[k]));
    }
    // The test compares k before lowering it, so the body sees bins - 1 down to 0 although k is
    // unsigned. Running right to left joins this edge to the upper one in a single outline.
    for (std::size_t k = ErrorEnvelope::bins; k-- > 0;) {
        const double from = x(360 * static_cast<double>(k + 1) / bins);
        const double to = x(360 * static_cast<double>(k) / bins);
        append(out, "L%.1f %.2fL%.1f %.2f", from, y(envelope.low[k]), to, y(envelope.low[k]));
    }
    append(out, "Z\"/>\n");
    append(out, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#222\" stroke-width=\"0.5\"/>\n", left,
           y(0), right, y(0));
    put_frame(out);
    append(out, "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">phase, as an angle (degrees)</text>\n",
           (left + right) / 2, area_bottom + 50);
    append(out, "<text transform=\"translate(28 %.0f) rotate(-90)\" text-anchor=\"middle\">error (%s)</text>\n",
           (area_top + area_bottom) / 2, plot.unit.empty() ? "units of the sine" : plot.unit.c_str());
}

// The tone's spectrum: in each column of pixels, the largest power of its
// bins, in dB relative to the tone, down to a floor some way below the
// largest spur.
void put_tone_panel(std::string& out, const UsePlot& plot)
{
    // Needs figures->tone to be set, which put_use_panels tests before the call.
    const ToneFigures& tone = *plot.figures->tone;
    const std::vector<float>& dbc = tone.spectrum_dbc;
    // A multiple of 20 at least 30 dB below the spur: an SFDR of 95.3 gives 125.3 / 20, rounded up
    // to 7, so -140. An SFDR that is not finite offers no level to start from, hence the fixed
    // -200.
    const double floor = std::isfinite(tone.sfdr_dbc) ? -20 * std::ceil((tone.sfdr_dbc + 30) / 20) : -200;
    auto y = [&](double level) {
        // The scale ends at 10 dBc, so that the tone's own 0 dBc stays clear of the top edge: with
        // a floor of -140 it lies at about 62.7, not 48. The clamp also brings an infinite level
        // onto the scale.
        return area_top + (area_bottom - area_top) * (10 - std::clamp(level, floor, 10.0)) / (10 - floor);
    };
    // The spectrum must have at least two bins, since x divides by last_bin.
    const double last_bin = static_cast<double>(dbc.size() - 1);
    auto x = [&](double bin) { return left + (right - left) * bin / last_bin; };
    put_title(out, plot.tone_title);
    append(out, "<g class=\"grid\" stroke=\"#ddd\">\n");
    // Multiples of 20 are exact in a double, so the last line falls on the floor itself.
    for (double level = 0; level >= floor; level -= 20) {
        append(out, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>\n", left - 5, y(level), right, y(level));
    }
    append(out, "</g>\n<g class=\"ticks\" fill=\"#222\">\n");
    for (double level = 0; level >= floor; level -= 20) {
        append(out, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%.0f</text>\n", left - 9, y(level) + 4, level);
    }
    for (int eighth = 0; eighth <= 8; eighth += 2) {
        const double bin = last_bin * eighth / 8;
        append(out, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%.0f</text>\n", x(bin), area_bottom + 22, bin);
    }
    append(out, "</g>\n");
    constexpr std::size_t columns = 720;
    append(out, "<path class=\"spectrum\" stroke=\"%s\" stroke-width=\"1.5\" fill=\"none\" d=\"", band_colour);
    for (std::size_t column = 0; column < columns; ++column) {
        const auto first = static_cast<std::size_t>(static_cast<double>(column) * (last_bin + 1) / columns);
        // A column's end is the next one's first, so no bin is skipped: of 4097 bins, column 1
        // takes 5 to 10. With fewer bins than columns the range could be empty, and first + 1
        // makes neighbouring columns repeat a bin instead.
        const auto end =
            std::max(first + 1, static_cast<std::size_t>(static_cast<double>(column + 1) * (last_bin + 1) / columns));
        float most = -HUGE_VALF;
        for (std::size_t bin = first; bin < std::min(end, dbc.size()); ++bin) {
            most = std::max(most, dbc[bin]);
        }
        const double at = left + (right - left) * (static_cast<double>(column) + 0.5) / columns;
        append(out, "M%.2f %.1fV%.1f", at, y(floor), y(most));
    }
    append(out, "\"/>\n");
    const double spur_x = x(static_cast<double>(tone.spur_bin));
    // The tone is the 0 of the scale, so the spur's level is the SFDR with its sign turned.
    const double spur_y = y(-tone.sfdr_dbc);
    append(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", spur_x,
           spur_y, spur_colour);
    // A spur in the right half has its words to its left, so that they don't run off the right
    // edge.
    const bool on_the_right = spur_x > (left + right) / 2;
    append(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" fill=\"%s\">largest spur, %.2f dBc, bin %llu</text>\n",
           spur_x + (on_the_right ? -8 : 8), spur_y - 8, on_the_right ? "end" : "start", spur_colour, -tone.sfdr_dbc,
           static_cast<unsigned long long>(tone.spur_bin));
    put_frame(out);
    append(out,
           "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">frequency (cycles a record of %llu samples)</text>\n",
           (left + right) / 2, area_bottom + 50, static_cast<unsigned long long>(plot.samples));
    append(out, "<text transform=\"translate(28 %.0f) rotate(-90)\" text-anchor=\"middle\">power (dBc)</text>\n",
           (area_top + area_bottom) / 2);
}

} // namespace

double use_panels_height(const UsePlot& plot)
{
    return plot.figures == nullptr ? 0 : panel_height * (plot.figures->tone ? 2 : 1);
}

void put_use_panels(std::string& out, const UsePlot& plot, double y)
{
    if (plot.figures == nullptr) {
        return;
    }
    append(out, "<g class=\"use\" transform=\"translate(0 %.0f)\">\n", y);
    put_function_panel(out, plot);
    append(out, "</g>\n");
    if (plot.figures->tone) {
        append(out, "<g class=\"tone\" transform=\"translate(0 %.0f)\">\n", y + panel_height);
        put_tone_panel(out, plot);
        append(out, "</g>\n");
    }
}

} // namespace sine_table_check
