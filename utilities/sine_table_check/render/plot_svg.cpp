#include "sine_table_check/render/plot_svg.hpp"

#include "sine_table/text.hpp"
#include "sine_table_check/render/error_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace sine_table_check {

using sine_table::append;
using sine_table::escaped;

namespace {

constexpr std::size_t bins = ErrorBins::bins;

// The page, and the plotting area within it, in pixels: 1.5 pixels a bin.
constexpr double page_width = 1200;
constexpr double page_height = 640;
constexpr double left = 90;
constexpr double right = left + 1.5 * bins;
constexpr double top = 80;
constexpr double bottom = 560;

// The bars' colours, and the tolerance's, which is none of theirs.
constexpr const char* within_colour = "#1f77b4";
constexpr const char* beyond_colour = "#ff7f0e";
constexpr const char* not_finite_colour = "#d62728";
constexpr const char* tolerance_colour = "#2ca02c";
// The angles without an entry.
constexpr const char* missing_colour = "#e8e8e8";

// About 7 pixels a character of the 13-pixel font, and a line of it.
constexpr double character_width = 7;
constexpr double line_height = 16;

// Printable text as XML character data: & < > " ' as entities.
std::string xml_entities(std::string_view text)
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
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Any bytes as XML character data, shown as escaped() shows them.
std::string xml_escaped(std::string_view text)
{
    return xml_entities(escaped(text));
}

// Characters of the title's 18-pixel bold font that fit in a line across
// the page, at about 10.5 pixels a character.
constexpr std::size_t title_width = 104;
// Of which a long name keeps at least these.
constexpr std::size_t least_name_width = 24;

std::string degrees_text(double degrees)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%g\u00B0", degrees);
    return text;
}

// A line of text pieced together in place, for the bars: 720 of them, each
// of seven numbers. A piece that would not fit is cut short, and none does:
// a bar's line takes some hundreds of bytes at most.
class Line {
public:
    void put(std::string_view piece)
    {
        const std::size_t length = std::min(piece.size(), static_cast<std::size_t>(last() - end_));
        std::memcpy(end_, piece.data(), length);
        end_ += length;
    }

    void put_fixed(double value, int decimals)
    {
        end_ = sine_table::put_fixed(end_, last(), value, decimals);
    }

    void put_count(std::size_t count)
    {
        end_ = std::to_chars(end_, last(), count).ptr;
    }

    // k / 2 degrees, as degrees_text writes them.
    void put_half_degrees(std::size_t k)
    {
        put_count(k / 2);
        put(k % 2 == 0 ? "\u00B0" : ".5\u00B0");
    }

    void clear()
    {
        end_ = text_.data();
    }

    [[nodiscard]] std::string_view text() const
    {
        return {text_.data(), static_cast<std::size_t>(end_ - text_.data())};
    }

private:
    char* last()
    {
        return text_.data() + text_.size();
    }

    std::array<char, 4 * sine_table::longest_fixed + 512> text_{};
    char* end_ = text_.data();
};

double x_of(double degrees)
{
    return left + (right - left) * degrees / 360;
}

// mantissa × 10^exponent as a tick label: plainly from 0.0001 to 50000,
// else as 2e-5.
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
// where it is near them.
template <typename Decades>
Scale scale_of(const Decades& decades, double tolerance)
{
    int low = -1;
    int high = 0;
    for (const double bin_decades : decades) {
        if (!std::isnan(bin_decades)) {
            low = std::min(low, static_cast<int>(std::floor(bin_decades)));
            high = std::max(high, static_cast<int>(std::ceil(bin_decades)));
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

bool overlaps_any(const Box& box, const std::vector<Box>& others)
{
    return std::any_of(others.begin(), others.end(), [&](const Box& other) { return box.overlaps(other); });
}

// Text broken into lines of at most width characters, at spaces.
std::vector<std::string> wrapped(const std::string& text, std::size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The characters of UTF-8 text: the bytes that do not continue one.
std::size_t characters(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A label's width: its characters at 8 pixels each, as wide as DejaVu Sans,
// the usual fallback for sans-serif, draws digits at 13 pixels.
double label_width(std::string_view text)
{
    constexpr double label_character_width = 8;
    return label_character_width * static_cast<double>(characters(text));
}

// A label's box about its baseline: a line high, 2 pixels wider each side.
Box label_box(double x1, double baseline, double width)
{
    return {x1 - 2, baseline - 12, x1 + width + 2, baseline + 4};
}

// Everything the page shows, worked out before any of it is written: the
// labels' places decide the page's height.
struct Page {
    std::array<ErrorBins::Bin, bins> all{};
    // log10 of each bar's error, NaN where it has no height of its own.
    std::array<double, bins> decades{};
    Scale scale{};
    std::vector<std::string> note_lines;
    double notes_height = 0;
    // The bars that are beyond the tolerance or not finite, which no label
    // may hide.
    std::vector<Box> beyond_bars;
};

constexpr double bar_width = (right - left) / bins;
// The least width of a bar beyond the tolerance, so that a lone one shows.
constexpr double least_beyond_width = 2;

bool is_beyond(const ErrorBins::Bin& bin)
{
    return bin.filled && (bin.beyond > 0 || !std::isfinite(bin.max_error));
}

double bar_top(const Page& page, std::size_t k)
{
    const ErrorBins::Bin& bin = page.all[k];
    return !std::isfinite(bin.max_error) ? top : bin.max_error <= 0 ? bottom : page.scale.y_of_decades(page.decades[k]);
}

// Bar k's left and width: a bar beyond the tolerance widened about its
// middle, within the plot.
std::pair<double, double> bar_span(const Page& page, std::size_t k)
{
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

Tolerance tolerance_of(const Page& page, const PlotWords& words, double tolerance, const std::string& tolerance_text,
                       const std::vector<Box>& markers)
{
    const bool above = tolerance > std::pow(10.0, page.scale.high);
    const bool below = tolerance > 0 && tolerance < std::pow(10.0, page.scale.low);
    Tolerance line{page.scale.y(tolerance),
                   "tolerance " + xml_escaped(tolerance_text) + " " + words.unit +
                       (above   ? ", above the axis"
                        : below ? ", below the axis"
                                : ""),
                   right - 4, 0, false};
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

// Worst entries this many pixels apart or less are one place, and get one
// label, at the worst of them; the label counts the entries beyond the
// tolerance in every bin of the place.
constexpr double one_place = 24;

std::vector<Label> places_of(const Page& page, const ErrorBins& errors, const PlotWords& words)
{
    std::vector<Label> places;
    std::vector<const ErrorBins::Worst*> worst_of_place;
    for (const ErrorBins::Worst& worst : errors.worst()) {
        const double x = x_of(degrees_of(worst.angle));
        const bool near = std::any_of(places.begin(), places.end(),
                                      [&](const Label& place) { return std::fabs(place.marker_x - x) <= one_place; });
        if (!near) {
            places.push_back({x, std::isfinite(worst.error) ? page.scale.y(worst.error) : top, "", 0, 0, {}, false});
            worst_of_place.push_back(&worst);
        }
    }
    // Each bin's entries beyond the tolerance, to the nearest place.
    std::vector<std::size_t> counts(places.size(), 0);
    for (std::size_t k = 0; k < bins; ++k) {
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
        const ErrorBins::Worst& worst = *worst_of_place[p];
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
    taken.insert(taken.end(), page.beyond_bars.begin(), page.beyond_bars.end());
    std::vector<std::vector<std::pair<double, double>>> rows;
    if (tolerance.in_band) {
        rows.push_back({{tolerance.label_x2 - label_width(tolerance.label), tolerance.label_x2}});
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
        // In the band: centred over the marker, in the first row with room.
        const double x1 = std::clamp(label.marker_x - width / 2, left, right - width);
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

// The band's height, for its rows.
double band_height(std::size_t rows)
{
    return rows == 0 ? 0 : line_height * static_cast<double>(rows) + 8;
}

// The header: the title, the subtitle, the legend and the notes.
void put_header(std::string& out, const Page& page, const PlotWords& words, double height)
{
    const std::size_t name_width = std::max(least_name_width, title_width - std::min(title_width, words.title.size()));
    const std::string shown_name = escaped(words.name, name_width);
    const std::string shown_title = xml_entities(shown_name) + xml_escaped(words.title);
    // Words that are longer than the line even with the name shortened (a
    // short table's) get a smaller font, rather than run off the page.
    constexpr double title_font = 18;
    const double title_size =
        title_font * static_cast<double>(title_width) /
        static_cast<double>(std::max(title_width, characters(shown_name) + characters(words.title)));
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
           "font-family=\"sans-serif\" font-size=\"13\">\n",
           page_width, height, page_width, height);
    append(out, "<title>%s%s</title>\n", xml_escaped(words.name).c_str(), xml_escaped(words.title).c_str());
    append(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    append(out, "<text x=\"%.0f\" y=\"32\" font-size=\"%.4g\" font-weight=\"bold\">%s</text>\n", left, title_size,
           shown_title.c_str());
    append(out, "<text x=\"%.0f\" y=\"56\" fill=\"#444\">%s</text>\n", left, xml_escaped(words.subtitle).c_str());

    // What the colours of the bars mean, at the top right.
    append(out, "<g class=\"legend\">\n");
    const std::array<std::pair<const char*, std::string_view>, 3> legend = {{
        {within_colour, "within the tolerance"},
        {beyond_colour, "beyond it"},
        {not_finite_colour, "not finite"},
    }};
    double legend_x = right - 390;
    for (const auto& [colour, meaning] : legend) {
        append(out, "<rect x=\"%.0f\" y=\"46\" width=\"12\" height=\"12\" fill=\"%s\"/>", legend_x, colour);
        append(out, "<text x=\"%.0f\" y=\"56\">%.*s</text>\n", legend_x + 17, static_cast<int>(meaning.size()),
               meaning.data());
        legend_x += 17 + character_width * static_cast<double>(meaning.size()) + 24;
    }
    append(out, "</g>\n");

    if (!page.note_lines.empty()) {
        append(out, "<g class=\"notes\" fill=\"#8c2d04\">\n");
        for (std::size_t line = 0; line < page.note_lines.size(); ++line) {
            append(out, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", left, 76 + line_height * static_cast<double>(line),
                   xml_escaped(page.note_lines[line]).c_str());
        }
        append(out, "</g>\n");
    }
}

// The grid and the ticks: every 30 degrees, and the error axis's ticks;
// the axes' titles.
void put_grid_and_ticks(std::string& out, const Page& page, const PlotWords& words)
{
    const std::vector<Tick> ticks = ticks_of(page.scale);
    append(out, "<g class=\"grid\" stroke=\"#ddd\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        append(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\"/>\n", x_of(degrees), top, x_of(degrees),
               bottom + 5);
    }
    for (const Tick& tick : ticks) {
        const double y = page.scale.y(tick.error);
        append(out, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>\n", left - 5, y, right, y);
    }
    append(out, "</g>\n<g class=\"ticks\" fill=\"#222\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        append(out, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", x_of(degrees), bottom + 22,
               degrees_text(degrees).c_str());
    }
    for (const Tick& tick : ticks) {
        append(out, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", left - 9,
               page.scale.y(tick.error) + 4, tick.text.c_str());
    }
    append(out, "</g>\n");
    append(out, "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">angle (degrees)</text>\n", (left + right) / 2,
           bottom + 50);
    append(out,
           "<text transform=\"translate(28 %.0f) rotate(-90)\" text-anchor=\"middle\">"
           "max error in each half degree (%s, logarithmic)</text>\n",
           (top + bottom) / 2, words.unit.c_str());
}

// The angles that a short table has no entry for, shaded and said so.
void put_missing_angles(std::string& out, const PlotWords& words)
{
    if (!words.missing_from) {
        return;
    }
    const double x = x_of(*words.missing_from);
    append(out,
           "<g class=\"missing\"><rect x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"%s\">"
           "<title>no entries from %s</title></rect>",
           x, top, right - x, bottom - top, missing_colour, degrees_text(*words.missing_from).c_str());
    // Said in words where there is room for them.
    constexpr double words_width = 80;
    if (right - x >= words_width) {
        append(out, "<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\" fill=\"#555\">no entries</text>",
               (x + right) / 2, (top + bottom) / 2);
    }
    append(out, "</g>\n");
}

// One bar a bin, from the bottom of the axis up to its largest error: those
// within the tolerance first, so that their neighbours do not cover the
// bars beyond it, which are widened.
void put_bars(std::string& out, const Page& page, const PlotWords& words, double tolerance)
{
    append(out, "<g class=\"bins\">\n");
    Line line;
    for (const bool beyond_pass : {false, true}) {
        for (std::size_t k = 0; k < bins; ++k) {
            const ErrorBins::Bin& bin = page.all[k];
            if (!bin.filled || is_beyond(bin) != beyond_pass) {
                continue;
            }
            const bool finite = std::isfinite(bin.max_error);
            const double y = bar_top(page, k);
            const auto [x, width] = bar_span(page, k);
            const char* colour = !finite ? not_finite_colour : bin.beyond > 0 ? beyond_colour : within_colour;
            line.clear();
            line.put("<rect class=\"bin\" x=\"");
            line.put_fixed(x, 2);
            line.put("\" y=\"");
            line.put_fixed(y, 2);
            line.put("\" width=\"");
            line.put_fixed(width, 2);
            line.put("\" height=\"");
            line.put_fixed(bottom - y, 2);
            line.put("\" fill=\"");
            line.put(colour);
            line.put("\"><title>");
            line.put_half_degrees(k);
            line.put(" to ");
            line.put_half_degrees(k + 1);
            // A bin counts its entries' errors, not their values: an error
            // that is not finite may be a NaN's or an infinity's.
            if (finite) {
                line.put(": max ");
                line.put(readable_error_text(bin.max_error, 0, tolerance, bin.beyond > 0));
                line.put(" ");
                line.put(words.unit);
                line.put(" at entry ");
            } else {
                line.put(": not finite at entry ");
            }
            line.put_count(bin.entry);
            line.put("</title></rect>\n");
            out += line.text();
        }
    }
    append(out, "</g>\n");
}

// The tolerance across, over the bars, on a white casing that keeps it
// seen where bars reach it: at the bottom if it is 0, at an edge, and said
// so, if it is far beyond the errors.
void put_tolerance(std::string& out, const Tolerance& line, double band_top)
{
    append(out,
           "<line class=\"tolerance-casing\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\" stroke=\"white\" "
           "stroke-opacity=\"0.6\" stroke-width=\"4\"/>\n",
           left, line.y, right, line.y);
    append(out,
           "<line class=\"tolerance\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\" stroke=\"%s\" "
           "stroke-width=\"2\" stroke-dasharray=\"6 4\"><title>%s</title></line>\n",
           left, line.y, right, line.y, tolerance_colour, line.label.c_str());
    const double baseline = line.in_band ? band_top + line_height : line.baseline;
    if (line.in_band) {
        const double x = line.label_x2 - label_width(line.label) / 2;
        append(out,
               "<line class=\"leader\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
               "stroke-width=\"0.75\"/>\n",
               x, line.y, x, baseline + 4, tolerance_colour);
    }
    append(out,
           "<text class=\"tolerance\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\" fill=\"%s\" stroke=\"white\" "
           "stroke-width=\"4\" paint-order=\"stroke\">%s</text>\n",
           line.label_x2, baseline, tolerance_colour, line.label.c_str());
}

// The labels: leaders first, then the markers, then each label on a box of
// its own.
void put_labels(std::string& out, const std::vector<Label>& labels, std::size_t rows)
{
    const double band_top = top - band_height(rows);
    const auto baseline_of = [&](const Label& label) {
        return label.band_row ? band_top + line_height * static_cast<double>(*label.band_row + 1) : label.baseline;
    };
    append(out, "<g class=\"labels\">\n");
    for (const Label& label : labels) {
        if (label.leader) {
            const Box box = label_box(label.x1, baseline_of(label), label_width(label.text));
            const double x = std::clamp(label.marker_x, box.x1, box.x2);
            const double y = std::clamp(label.marker_y, box.y1, box.y2);
            append(out,
                   "<line class=\"leader\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#222\" "
                   "stroke-width=\"0.75\"/>\n",
                   label.marker_x, label.marker_y, x, y);
        }
    }
    for (const Label& label : labels) {
        append(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"white\" stroke=\"#222\"/>\n", label.marker_x,
               label.marker_y);
    }
    for (const Label& label : labels) {
        const double baseline = baseline_of(label);
        const Box box = label_box(label.x1, baseline, label_width(label.text));
        append(out,
               "<rect class=\"label-box\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"white\" "
               "fill-opacity=\"0.85\"/>",
               box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
        append(out, "<text class=\"label\" x=\"%.2f\" y=\"%.2f\" fill=\"#222\">%s</text>\n", label.x1, baseline,
               label.text.c_str());
    }
    append(out, "</g>\n");
}

} // namespace

std::string plot_svg(const ErrorBins& errors, const PlotWords& words, double tolerance,
                     const std::string& tolerance_text)
{
    Page page;
    // The notes' lines, under the subtitle; the plot moves down to make
    // room for them.
    constexpr std::size_t note_width = 160;
    for (const std::string& note : words.notes) {
        for (const std::string& line : wrapped(note, note_width)) {
            page.note_lines.push_back(line);
        }
    }
    page.notes_height = line_height * static_cast<double>(page.note_lines.size());
    page.all = errors.all();
    for (std::size_t k = 0; k < bins; ++k) {
        const ErrorBins::Bin& bin = page.all[k];
        const bool drawn = bin.filled && std::isfinite(bin.max_error) && bin.max_error > 0;
        page.decades[k] = drawn ? std::log10(bin.max_error) : std::numeric_limits<double>::quiet_NaN();
    }
    page.scale = scale_of(page.decades, tolerance);
    for (std::size_t k = 0; k < bins; ++k) {
        if (is_beyond(page.all[k])) {
            const auto [x, width] = bar_span(page, k);
            page.beyond_bars.push_back({x, bar_top(page, k), x + width, bottom});
        }
    }

    std::vector<Label> labels = places_of(page, errors, words);
    std::vector<Box> markers;
    markers.reserve(labels.size());
    for (const Label& label : labels) {
        markers.push_back({label.marker_x - 4, label.marker_y - 4, label.marker_x + 4, label.marker_y + 4});
    }
    const Tolerance line = tolerance_of(page, words, tolerance, tolerance_text, markers);
    const std::size_t rows = lay_out(labels, page, line, markers);
    const double shift = page.notes_height + band_height(rows);

    std::string out;
    // About 160 bytes a bar drawn, and some thousands for the rest: grown
    // once, not doubled from empty.
    out.reserve(4096 + bins * 192);
    put_header(out, page, words, page_height + shift);
    append(out, "<g transform=\"translate(0 %.0f)\">\n", shift);
    put_grid_and_ticks(out, page, words);
    put_missing_angles(out, words);
    append(out, "<path class=\"axes\" d=\"M%.0f %.0f V%.0f H%.0f\" fill=\"none\" stroke=\"#222\"/>\n", left, top,
           bottom, right);
    put_bars(out, page, words, tolerance);
    put_tolerance(out, line, top - band_height(rows));
    put_labels(out, labels, rows);
    append(out, "</g>\n");
    append(out, "</svg>\n");
    return out;
}

} // namespace sine_table_check
