// The plot's page and where its parts go: the plotting area, the error
// axis's scale and ticks, the bars' extents, and the places of the
// tolerance's label and of the labels of the worst entries, worked out
// before plot_svg.cpp writes any of it.
#ifndef SINE_TABLE_CHECK_RENDER_PLOT_LAYOUT_HPP
#define SINE_TABLE_CHECK_RENDER_PLOT_LAYOUT_HPP

#include "sine_table_check/measure/error_bins.hpp"
#include "sine_table_check/render/plot_svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sine_table_check::plot {

constexpr std::size_t bins = ErrorBins::bins;

// The page, and the plotting area within it, in pixels: 1.5 pixels a bin.
constexpr double page_width = 1200;
constexpr double page_height = 640;
constexpr double left = 90;
constexpr double right = left + 1.5 * bins;
constexpr double top = 80;
constexpr double bottom = 560;

// About 7 pixels a character of the 13-pixel font, and a line of it.
constexpr double character_width = 7;
constexpr double line_height = 16;

// The logarithmic error axis: whole decades from 10^low to 10^high.
struct Scale {
    int low;
    int high;

    [[nodiscard]] double y(double error) const
    {
        return error <= 0 ? bottom : y_of_decades(std::log10(error));
    }

    // The same, given log10 of an error that is above 0.
    [[nodiscard]] double y_of_decades(double decades) const
    {
        const double position = (decades - low) / (high - low);
        return std::clamp(bottom - position * (bottom - top), top, bottom);
    }
};

// A tolerance this many decades from the errors widens the axis to take it
// in; one further away is drawn at the edge, so that the errors keep the
// height of the plot.
constexpr int decades_taken_in = 3;

// The decades of the finite, positive bin maxima (log10 of each, in decades,
// NaN where there is none), at least 0.1 to 1 ulp, and of the tolerance
// where it is near them; where the errors of the entries whose correctly
// rounded value is normal are at most most, up to its decade alone: an
// entry of 1.2e-16 where the sine is 0 is 2.5e307 ulps of binary64, and
// would flatten every other bar.
template <typename Decades>
Scale scale_of(const Decades& decades, double tolerance, std::optional<double> most = std::nullopt)
{
    int low = -1;
    int high = 0;
    const double ceiling =
        most && *most > 0 ? std::max(0.0, std::ceil(std::log10(*most))) : std::numeric_limits<double>::infinity();
    for (const double bin_decades : decades) {
        if (!std::isnan(bin_decades)) {
            low = std::min(low, static_cast<int>(std::floor(std::min(bin_decades, ceiling))));
            high = std::max(high, static_cast<int>(std::ceil(std::min(bin_decades, ceiling))));
        }
    }
    if (tolerance > 0) {
        const int tolerance_low = static_cast<int>(std::floor(std::log10(tolerance)));
        const int tolerance_high = static_cast<int>(std::ceil(std::log10(tolerance)));
        if (tolerance_high <= high + decades_taken_in && tolerance_low >= low - decades_taken_in) {
            low = std::min(low, tolerance_low);
            high = std::max(high, tolerance_high);
        }
    }
    return {low, high};
}

struct Tick {
    double error;
    std::string text;
};

// The error axis's ticks, four or more: 1, 2 and 5 of each decade over one
// or two decades, else whole decades, every so many so that there are at
// most nine.
std::vector<Tick> ticks_of(const Scale& scale);

// A box on the page, for keeping labels apart and off what they would hide.
struct Box {
    double x1;
    double y1;
    double x2;
    double y2;

    [[nodiscard]] bool overlaps(const Box& other) const
    {
        return x1 < other.x2 && other.x1 < x2 && y1 < other.y2 && other.y1 < y2;
    }

    [[nodiscard]] bool within(const Box& area) const
    {
        return x1 >= area.x1 && x2 <= area.x2 && y1 >= area.y1 && y2 <= area.y2;
    }
};

inline bool overlaps_any(const Box& box, const std::vector<Box>& others)
{
    return std::any_of(others.begin(), others.end(), [&](const Box& other) { return box.overlaps(other); });
}

// The characters of UTF-8 text: the bytes that do not continue one.
inline std::size_t characters(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A label's width: its characters at 8 pixels each, as wide as DejaVu Sans,
// the usual fallback for sans-serif, draws digits at 13 pixels.
inline double label_width(std::string_view text)
{
    constexpr double label_character_width = 8;
    return label_character_width * static_cast<double>(characters(text));
}

// A label's box about its baseline: a line high, 2 pixels wider each side.
inline Box label_box(double x1, double baseline, double width)
{
    return {x1 - 2, baseline - 12, x1 + width + 2, baseline + 4};
}

// Everything the page shows, worked out before any of it is written: the
// labels' places decide the page's height.
struct Page {
    // The wave the angle axis spans, in degrees (a quarter wave's 90), and
    // the bins of half a degree in it, the last of which also holds its
    // end.
    double span = 360;
    std::size_t shown = bins;
    std::array<ErrorBins::Bin, bins> all{};
    // log10 of each bar's error, NaN where it has no height of its own.
    std::array<double, bins> decades{};
    Scale scale{};
    // The subtitle's lines, each short of the legend beside the first, and
    // the notes' lines under them; the height of all but the first.
    std::vector<std::string> subtitle_lines;
    std::vector<std::string> note_lines;
    double notes_height = 0;
    // The bars that are beyond the tolerance or not finite, which no label
    // may hide; and all the bars, which no label of a place sits on.
    std::vector<Box> beyond_bars;
    std::vector<Box> bars;

    [[nodiscard]] double x(double degrees) const
    {
        return left + (right - left) * degrees / span;
    }

    [[nodiscard]] double bar_width() const
    {
        return (right - left) / static_cast<double>(shown);
    }
};
// The least width of a bar beyond the tolerance, so that a lone one shows.
constexpr double least_beyond_width = 2;

inline bool is_beyond(const ErrorBins::Bin& bin)
{
    return bin.filled && (bin.beyond > 0 || !std::isfinite(bin.max_error));
}

inline double bar_top(const Page& page, std::size_t k)
{
    const ErrorBins::Bin& bin = page.all[k];
    return !std::isfinite(bin.max_error) ? top : bin.max_error <= 0 ? bottom : page.scale.y_of_decades(page.decades[k]);
}

// Bar k's left and width: a bar beyond the tolerance widened about its
// middle, within the plot.
inline std::pair<double, double> bar_span(const Page& page, std::size_t k)
{
    const double bar_width = page.bar_width();
    const double x = left + bar_width * static_cast<double>(k);
    if (!is_beyond(page.all[k]) || bar_width >= least_beyond_width) {
        return {x, bar_width};
    }
    const double middle = x + bar_width / 2;
    return {std::clamp(middle - least_beyond_width / 2, left, right - least_beyond_width), least_beyond_width};
}

// The tolerance across the plot, and its label, placed along the line,
// from its right end, where it hides no bar beyond the tolerance and no
// marker; where the bars leave no room, in the band above the plot, at its
// right end, with a line down to the tolerance's.
struct Tolerance {
    double y;
    std::string label;
    double label_x2;
    double baseline;
    bool in_band;

    [[nodiscard]] Box box() const
    {
        return label_box(label_x2 - label_width(label), baseline, label_width(label));
    }
};

// The tolerance's line and its label's place, with that text.
Tolerance tolerance_of(const Page& page, double tolerance, std::string label, const std::vector<Box>& markers);

// A place of entries beyond the tolerance, marked at its worst entry and
// named by a label: beside the marker where there is room, else in a band
// above the plot, with a line from the marker to it.
struct Label {
    double marker_x;
    double marker_y;
    std::string text;
    double x1;
    // The baseline: in the plot's frame, or the band's row.
    double baseline;
    std::optional<std::size_t> band_row;
    bool leader;
};

// The places of the worst entries beyond the tolerance, each with its
// marker and its label's text (not yet placed).
std::vector<Label> places_of(const Page& page, const ErrorBins& errors, const PlotWords& words);

// Places each label, worst first: beside its marker, on either side, at
// its height or a line or a few away, where it hides no other label, no
// marker and no bar beyond the tolerance; else in the band. Returns the
// band's rows.
std::size_t lay_out(std::vector<Label>& labels, const Page& page, const Tolerance& tolerance,
                    const std::vector<Box>& markers);

// The band's height, for its rows.
inline double band_height(std::size_t rows)
{
    return rows == 0 ? 0 : line_height * static_cast<double>(rows) + 8;
}

} // namespace sine_table_check::plot

#endif
