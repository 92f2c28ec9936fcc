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

// 10^exponent as a tick label: plainly from 0.0001 to 10000, else as 1e-5.
std::string power_of_ten_text(int exponent)
{
    char text[32];
    if (std::abs(exponent) <= 4) {
        (void)std::snprintf(text, sizeof text, "%.*f", std::max(0, -exponent), std::pow(10.0, exponent));
    } else {
        (void)std::snprintf(text, sizeof text, "1e%d", exponent);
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

// A label's box, for keeping labels apart.
struct Box {
    double x1;
    double y1;
    double x2;
    double y2;

    [[nodiscard]] bool overlaps(const Box& other) const
    {
        return x1 < other.x2 && other.x1 < x2 && y1 < other.y2 && other.y1 < y2;
    }
};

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

} // namespace

std::string plot_svg(const ErrorBins& errors, const PlotWords& words, double tolerance,
                     const std::string& tolerance_text)
{
    // The notes' lines, under the subtitle; the plot moves down to make
    // room for them.
    constexpr std::size_t note_width = 160;
    std::vector<std::string> note_lines;
    for (const std::string& note : words.notes) {
        for (const std::string& line : wrapped(note, note_width)) {
            note_lines.push_back(line);
        }
    }
    const double notes_height = line_height * static_cast<double>(note_lines.size());
    const std::size_t name_width = std::max(least_name_width, title_width - std::min(title_width, words.title.size()));
    const std::string shown_name = escaped(words.name, name_width);
    const std::string shown_title = xml_entities(shown_name) + xml_escaped(words.title);
    // Words that are longer than the line even with the name shortened (a
    // short table's) get a smaller font, rather than run off the page.
    const auto characters = [](const std::string& text) {
        return static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    constexpr double title_font = 18;
    const double title_size =
        title_font * static_cast<double>(title_width) /
        static_cast<double>(std::max(title_width, characters(shown_name) + characters(words.title)));
    const std::array<ErrorBins::Bin, bins> all = errors.all();
    // log10 of each bar's error, once.
    std::array<double, bins> decades{};
    for (std::size_t k = 0; k < bins; ++k) {
        const bool drawn = all[k].filled && std::isfinite(all[k].max_error) && all[k].max_error > 0;
        decades[k] = drawn ? std::log10(all[k].max_error) : std::numeric_limits<double>::quiet_NaN();
    }
    const Scale scale = scale_of(decades, tolerance);
    const int decades_per_tick = (scale.high - scale.low + 7) / 8;

    std::string out;
    // About 160 bytes a bar drawn, and some thousands for the rest: grown
    // once, not doubled from empty.
    out.reserve(4096 + bins * 192);
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
           "font-family=\"sans-serif\" font-size=\"13\">\n",
           page_width, page_height + notes_height, page_width, page_height + notes_height);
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

    if (!note_lines.empty()) {
        append(out, "<g class=\"notes\" fill=\"#8c2d04\">\n");
        for (std::size_t line = 0; line < note_lines.size(); ++line) {
            append(out, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", left, 76 + line_height * static_cast<double>(line),
                   xml_escaped(note_lines[line]).c_str());
        }
        append(out, "</g>\n");
    }
    append(out, "<g transform=\"translate(0 %.0f)\">\n", notes_height);

    // Grid and ticks: every 30 degrees, and every few decades.
    append(out, "<g class=\"grid\" stroke=\"#ddd\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        append(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\"/>\n", x_of(degrees), top, x_of(degrees),
               bottom + 5);
    }
    for (int exponent = scale.low; exponent <= scale.high; exponent += decades_per_tick) {
        const double y = scale.y(std::pow(10.0, exponent));
        append(out, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>\n", left - 5, y, right, y);
    }
    append(out, "</g>\n<g class=\"ticks\" fill=\"#222\">\n");
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        append(out, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", x_of(degrees), bottom + 22,
               degrees_text(degrees).c_str());
    }
    for (int exponent = scale.low; exponent <= scale.high; exponent += decades_per_tick) {
        append(out, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", left - 9,
               scale.y(std::pow(10.0, exponent)) + 4, power_of_ten_text(exponent).c_str());
    }
    append(out, "</g>\n");
    append(out, "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">angle (degrees)</text>\n", (left + right) / 2,
           bottom + 50);
    append(out,
           "<text transform=\"translate(28 %.0f) rotate(-90)\" text-anchor=\"middle\">"
           "max error in each half degree (%s, logarithmic)</text>\n",
           (top + bottom) / 2, words.unit.c_str());

    // The angles that a short table has no entry for, shaded and said so.
    if (words.missing_from) {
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

    // One bar a bin, from the bottom of the axis up to its largest error.
    append(out, "<g class=\"bins\">\n");
    const double bar_width = (right - left) / bins;
    Line line;
    for (std::size_t k = 0; k < bins; ++k) {
        const ErrorBins::Bin& bin = all[k];
        if (!bin.filled) {
            continue;
        }
        const bool finite = std::isfinite(bin.max_error);
        const double y = !finite ? top : bin.max_error <= 0 ? bottom : scale.y_of_decades(decades[k]);
        const char* colour = !finite ? not_finite_colour : bin.beyond ? beyond_colour : within_colour;
        line.clear();
        line.put("<rect class=\"bin\" x=\"");
        line.put_fixed(left + bar_width * static_cast<double>(k), 2);
        line.put("\" y=\"");
        line.put_fixed(y, 2);
        line.put("\" width=\"");
        line.put_fixed(bar_width, 2);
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
            line.put(readable_error_text(bin.max_error, 0, tolerance, bin.beyond));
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
    append(out, "</g>\n");

    // The axes, and the tolerance across: at the bottom if it is 0, at an
    // edge, and said so, if it is far beyond the errors.
    append(out, "<path class=\"axes\" d=\"M%.0f %.0f V%.0f H%.0f\" fill=\"none\" stroke=\"#222\"/>\n", left, top,
           bottom, right);
    const bool above = tolerance > std::pow(10.0, scale.high);
    const bool below = tolerance > 0 && tolerance < std::pow(10.0, scale.low);
    const std::string tolerance_label = "tolerance " + xml_escaped(tolerance_text) + " " + words.unit +
                                        (above   ? ", above the axis"
                                         : below ? ", below the axis"
                                                 : "");
    const double tolerance_y = scale.y(tolerance);
    // Below the line where above it there is no room.
    const double tolerance_text_y = tolerance_y - 6 < top + line_height ? tolerance_y + line_height : tolerance_y - 6;
    append(out,
           "<line class=\"tolerance\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\" stroke=\"%s\" "
           "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"><title>%s</title></line>\n",
           left, tolerance_y, right, tolerance_y, tolerance_colour, tolerance_label.c_str());
    append(out,
           "<text class=\"tolerance\" x=\"%.0f\" y=\"%.2f\" text-anchor=\"end\" fill=\"%s\" stroke=\"white\" "
           "stroke-width=\"4\" paint-order=\"stroke\">%s</text>\n",
           right - 4, tolerance_text_y, tolerance_colour, tolerance_label.c_str());

    // The worst entries beyond the tolerance, each marked at the top of its
    // bar and named beside it, moved down or up a line at a time until it
    // overlaps no label placed before it, nor the tolerance's.
    append(out, "<g class=\"labels\">\n");
    const double tolerance_label_width = character_width * static_cast<double>(tolerance_label.size());
    std::vector<Box> placed = {
        {right - 4 - tolerance_label_width, tolerance_text_y - line_height + 3, right, tolerance_text_y + 3}};
    // Worst entries a few pixels apart are one place, and get one label,
    // at the worst of them.
    constexpr double one_place = 24;
    struct Place {
        const ErrorBins::Worst* worst;
        std::size_t entries;
    };
    std::vector<Place> places;
    for (const ErrorBins::Worst& worst : errors.worst()) {
        const double x = x_of(degrees_of(worst.angle));
        const auto near = std::find_if(places.begin(), places.end(), [&](const Place& place) {
            return std::fabs(x_of(degrees_of(place.worst->angle)) - x) < one_place;
        });
        if (near == places.end()) {
            places.push_back({&worst, 1});
        } else {
            ++near->entries;
        }
    }
    for (const auto& [worst_of_place, entries] : places) {
        const ErrorBins::Worst& worst = *worst_of_place;
        const double x = x_of(degrees_of(worst.angle));
        const double y = std::isfinite(worst.error) ? scale.y(worst.error) : top;
        char text[96];
        if (entries == 1) {
            (void)std::snprintf(text, sizeof text, "entry %zu, %s\u00B0", worst.entry,
                                angle_text(words.angles, worst.angle).c_str());
        } else {
            (void)std::snprintf(text, sizeof text, "%zu entries beyond the tolerance near %.1f\u00B0", entries,
                                degrees_of(worst.angle));
        }
        // The degree sign is two bytes of one character.
        const double width = character_width * static_cast<double>(std::string_view(text).size() - 1);
        const double x1 = x + 8 + width <= right ? x + 8 : x - 8 - width;
        const double start = std::clamp(y + 4, top + line_height, bottom - 4);
        double baseline = start;
        for (int step = 0; step < 64; ++step) {
            // 0, 1 down, 1 up, 2 down, 2 up, ... lines from the bar's top.
            const int lines = (step % 2 == 1 ? 1 : -1) * ((step + 1) / 2);
            baseline = std::clamp(start + static_cast<double>(lines) * line_height, top + line_height, bottom - 4);
            // A pixel short of a line, so that labels a line apart do not overlap
            // though their bars differ by a fraction of a pixel.
            const Box box{x1, baseline - line_height + 4, x1 + width, baseline + 3};
            if (std::none_of(placed.begin(), placed.end(), [&](const Box& other) { return box.overlaps(other); })) {
                placed.push_back(box);
                break;
            }
        }
        append(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"none\" stroke=\"#222\"/>", x, y);
        append(out,
               "<text class=\"label\" x=\"%.2f\" y=\"%.2f\" fill=\"#222\" stroke=\"white\" stroke-width=\"4\" "
               "paint-order=\"stroke\">%s</text>\n",
               x1, baseline, text);
    }
    append(out, "</g>\n");
    append(out, "</g>\n");
    append(out, "</svg>\n");
    return out;
}

} // namespace sine_table_check
