/*
 * Keeps, for each half degree of the turn, the entry with the largest error, and draws those
 * maxima as bars in an SVG document. Entries are filed with one add and partial plots joined with
 * the other before write_svg reads the bins. It first widens the error axis to whole decades, then
 * has Scale turn errors and ticks into heights, and appends the document piece by piece to one
 * string. Nothing reaches the file until that string is complete. SVG paints later elements over
 * earlier ones, so the grid, the bars, the axes and the tolerance are appended in that order.
 */
#include "sine_table_check/plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sine_table_check {

namespace {

// The page, and the plotting area within it, in pixels: 1.5 pixels a bin.
constexpr double page_width = 1200;
constexpr double page_height = 640;
constexpr double left = 90;
constexpr double right = left + 1.5 * Plot::bins;
// SVG's y grows downwards, so top is the smaller number and a taller bar has a smaller y.
constexpr double top = 80;
constexpr double bottom = 560;

constexpr const char* within_colour = "#1f77b4";
constexpr const char* beyond_colour = "#ff7f0e";
// The tolerance line and its label are drawn in this colour too.
constexpr const char* not_finite_colour = "#d62728";

// Appends printf-style text, however long.
[[gnu::format(printf, 2, 3)]] void append(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    // The measuring call uses up the list it is given, so it gets a copy and the second call still
    // has arguments to read.
    va_copy(measuring, arguments);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_copy has set it.
    const int length = vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
        const std::size_t end = out.size();
        // One character more than the text, for the null that vsnprintf writes at the end; the
        // second resize cuts it off again.
        out.resize(end + static_cast<std::size_t>(length) + 1);
        (void)vsnprintf(&out[end], static_cast<std::size_t>(length) + 1, format, arguments);
        out.resize(end + static_cast<std::size_t>(length));
    }
    va_end(arguments);
}

// An apostrophe passes unchanged, which is enough for element text and for attributes in double
// quotes, but not for attributes in single quotes.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string degrees_text(double degrees)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%g\u00B0", degrees);
    return text;
}

// 10^exponent as a tick label: plainly from 0.0001 to 10000, else as 1e-5.
std::string power_of_ten_text(int exponent)
{
    char text[32];
    // An exponent of -2 gets two decimals and prints 0.01, 3 gets none and prints 1000, and -5
    // prints 1e-5.
    if (std::abs(exponent) <= 4) {
        (void)std::snprintf(text, sizeof text, "%.*f", std::max(0, -exponent), std::pow(10.0, exponent));
    } else {
        (void)std::snprintf(text, sizeof text, "1e%d", exponent);
    }
    return text;
}

// The logarithmic error axis: whole decades from 10^low to 10^high.
struct Scale {
    // low must be less than high, since y() divides by their difference; write_svg starts them at
    // -1 and 0 and only moves them apart.
    int low;
    int high;

    // With an axis from 0.1 to 1 (low -1, high 0), an error of 0.5 has position 0.699 and lands at
    // y = 560 - 0.699 * 480, about 224.5. What falls outside the axis is held at its edge.
    [[nodiscard]] double y(double error) const
    {
        // Zero has no logarithm; it is drawn as a bar of no height.
        if (error <= 0) {
            return bottom;
        }
        const double position = (std::log10(error) - low) / (high - low);
        return std::clamp(bottom - position * (bottom - top), top, bottom);
    }
};

} // namespace

Plot::Plot(double tolerance, std::string tolerance_text)
    : tolerance_(tolerance), tolerance_text_(std::move(tolerance_text))
{}

void Plot::add(std::size_t k, Angle angle, float entry, double error)
{
    // The angle must not be negative, because the cast to an index below is undefined for a
    // negative number.
    const double degrees = angle.x * 360 / static_cast<double>(angle.unit);
    // Two bins a degree: 45.3 degrees gives 90.6 and so bin 90. An angle of a full turn would give
    // 720, one past the end, and is counted in the last bin.
    Bin& bin = bins_[std::min(static_cast<std::size_t>(degrees * 2), bins - 1)];
    // Of equal errors the first one added stays, so the entry named in a bar's tooltip depends on
    // the order of the calls.
    if (!bin.filled || error > bin.max_error) {
        bin = {true, error, k, angle, entry};
    }
}

void Plot::add(const Plot& later)
{
    for (std::size_t b = 0; b < bins; ++b) {
        const Bin& bin = later.bins_[b];
        // An equal error does not replace this plot's own, so joining plots in entry order names
        // the same entries as adding every entry to one plot.
        if (bin.filled && (!bins_[b].filled || bin.max_error > bins_[b].max_error)) {
            bins_[b] = bin;
        }
    }
}

bool Plot::write_svg(std::FILE* file, const std::string& title, const std::string& subtitle) const
{
    // The axis spans the decades of the finite bin maxima and of the
    // tolerance, and at least 0.1 to 1 ulp.
    int low = -1;
    int high = 0;
    for (const Bin& bin : bins_) {
        // A zero or infinite error has no decade, and would turn the cast to int below into
        // nonsense.
        if (bin.filled && std::isfinite(bin.max_error) && bin.max_error > 0) {
            // Rounded outwards to whole decades: a maximum of 2.5 has logarithm 0.398, which
            // raises high to 1, and one of 0.03 has -1.52, which lowers low to -2.
            low = std::min(low, static_cast<int>(std::floor(std::log10(bin.max_error))));
            high = std::max(high, static_cast<int>(std::ceil(std::log10(bin.max_error))));
        }
    }
    if (tolerance_ > 0) {
        low = std::min(low, static_cast<int>(std::floor(std::log10(tolerance_))));
        high = std::max(high, static_cast<int>(std::ceil(std::log10(tolerance_))));
    }
    const Scale scale{low, high};
    // The span divided by 8, rounded up, which keeps the axis to 9 ticks at most: 8 decades give a
    // step of 1, 9 give 2. With a step above 1 the top of the axis may have no tick.
    const int decades_per_tick = (high - low + 7) / 8;

    std::string out;
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
           "font-family=\"sans-serif\" font-size=\"13\">\n",
           page_width, page_height, page_width, page_height);
    append(out, "<title>%s</title>\n", escaped(title).c_str());
    append(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    append(out, "<text x=\"%.0f\" y=\"32\" font-size=\"18\" font-weight=\"bold\">%s</text>\n", left,
           escaped(title).c_str());
    append(out, "<text x=\"%.0f\" y=\"56\" fill=\"#444\">%s</text>\n", left, escaped(subtitle).c_str());

    // What the colours of the bars mean, at the top right.
    append(out, "<g class=\"legend\">\n");
    const std::array<std::pair<const char*, const char*>, 3> legend = {{
        {within_colour, "within the tolerance"},
        {beyond_colour, "beyond it"},
        {not_finite_colour, "not finite"},
    }};
    // About 7 pixels a character of the 13-pixel font.
    double legend_x = right - 390;
    for (const auto& [colour, meaning] : legend) {
        append(out, "<rect x=\"%.0f\" y=\"46\" width=\"12\" height=\"12\" fill=\"%s\"/>", legend_x, colour);
        append(out, "<text x=\"%.0f\" y=\"56\">%s</text>\n", legend_x + 17, meaning);
        // The swatch and its gap, the estimated text and the space after it: "within the
        // tolerance", of 20 characters, takes 17 + 140 + 24 = 181 pixels.
        legend_x += 17 + 7 * static_cast<double>(std::strlen(meaning)) + 24;
    }
    append(out, "</g>\n");

    // Grid and ticks: every 30 degrees, and every few decades.
    append(out, "<g class=\"grid\" stroke=\"#ddd\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        const double x = left + (right - left) * degrees / 360;
        append(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\"/>\n", x, top, x, bottom + 5);
    }
    for (int exponent = low; exponent <= high; exponent += decades_per_tick) {
        const double y = scale.y(std::pow(10.0, exponent));
        append(out, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>\n", left - 5, y, right, y);
    }
    append(out, "</g>\n<g class=\"ticks\" fill=\"#222\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        const double x = left + (right - left) * degrees / 360;
        append(out, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", x, bottom + 22,
               degrees_text(degrees).c_str());
    }
    for (int exponent = low; exponent <= high; exponent += decades_per_tick) {
        // The y of SVG text is its baseline, so 4 pixels more put the middle of the digits about
        // level with the grid line.
        append(out, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", left - 9,
               scale.y(std::pow(10.0, exponent)) + 4, power_of_ten_text(exponent).c_str());
    }
    append(out, "</g>\n");
    append(out, "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">angle (degrees)</text>\n", (left + right) / 2,
           bottom + 50);
    append(out,
           "<text transform=\"translate(28 %.0f) rotate(-90)\" text-anchor=\"middle\">"
           "max error in each half degree (ulp, logarithmic)</text>\n",
           (top + bottom) / 2);

    // One bar a bin, from the bottom of the axis up to its largest error.
    append(out, "<g class=\"bins\">\n");
    const double bar_width = (right - left) / bins;
    for (std::size_t k = 0; k < bins; ++k) {
        const Bin& bin = bins_[k];
        // A table with fewer entries than bins leaves gaps, which are no zero errors.
        if (!bin.filled) {
            continue;
        }
        const bool finite = std::isfinite(bin.max_error);
        // An infinite or NaN error has no place on the scale, so its bar takes the full height and
        // a colour of its own.
        const double y = finite ? scale.y(bin.max_error) : top;
        // An error equal to the tolerance counts as within it.
        const char* colour = !finite ? not_finite_colour : bin.max_error > tolerance_ ? beyond_colour : within_colour;
        append(out,
               "<rect class=\"bin\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\">"
               "<title>%s to %s: max %s ulp at entry %zu</title></rect>\n",
               left + bar_width * static_cast<double>(k), y, bar_width, bottom - y, colour,
               degrees_text(static_cast<double>(k) / 2).c_str(), degrees_text(static_cast<double>(k + 1) / 2).c_str(),
               error_text(bin.angle, bin.value, bin.max_error).c_str(), bin.entry);
    }
    append(out, "</g>\n");

    // The axes, and the tolerance across (at the bottom if it is 0).
    append(out, "<path class=\"axes\" d=\"M%.0f %.0f V%.0f H%.0f\" fill=\"none\" stroke=\"#222\"/>\n", left, top,
           bottom, right);
    const double tolerance_y = scale.y(tolerance_);
    append(out,
           "<line class=\"tolerance\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\" stroke=\"%s\" "
           "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"><title>tolerance %s ulp</title></line>\n",
           left, tolerance_y, right, tolerance_y, not_finite_colour, escaped(tolerance_text_).c_str());
    // The white outline is painted beneath the letters, so the label stays legible over the bars.
    append(out,
           "<text x=\"%.0f\" y=\"%.2f\" text-anchor=\"end\" fill=\"%s\" stroke=\"white\" stroke-width=\"4\" "
           "paint-order=\"stroke\">tolerance %s ulp</text>\n",
           right - 4, tolerance_y - 6, not_finite_colour, escaped(tolerance_text_).c_str());
    append(out, "</svg>\n");

    // True means that the stream took every byte; stdio may still hold some of them, so flushing
    // or closing the file can still fail.
    return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

} // namespace sine_table_check
