#include "sine_table_check/render/plot_svg.hpp"

#include "sine_table/text.hpp"
#include "sine_table_check/render/error_text.hpp"
#include "sine_table_check/render/plot_layout.hpp"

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

using namespace plot;

// The bars' colours, and the tolerance's, which is none of theirs.
constexpr const char* within_colour = "#1f77b4";
constexpr const char* beyond_colour = "#ff7f0e";
constexpr const char* not_finite_colour = "#d62728";
constexpr const char* tolerance_colour = "#2ca02c";
// The angles without an entry.
constexpr const char* missing_colour = "#e8e8e8";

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

// Where the legend starts, at the top right, beside the subtitle.
constexpr double legend_left = right - 390;

// The subtitle's lines after its first.
std::size_t subtitle_lines_below(const Page& page)
{
    return std::max<std::size_t>(page.subtitle_lines.size(), 1) - 1;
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

// The tolerance's label: its value, said to be off the axis where it is.
std::string tolerance_label(const Page& page, const PlotWords& words, double tolerance,
                            const std::string& tolerance_text)
{
    const bool above = tolerance > std::pow(10.0, page.scale.high);
    const bool below = tolerance > 0 && tolerance < std::pow(10.0, page.scale.low);
    return "tolerance " + xml_escaped(tolerance_text) + " " + words.unit +
           (above   ? ", above the axis"
            : below ? ", below the axis"
                    : "");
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
    for (std::size_t line = 0; line < page.subtitle_lines.size(); ++line) {
        append(out, "<text x=\"%.0f\" y=\"%.0f\" fill=\"#444\">%s</text>\n", left,
               56 + line_height * static_cast<double>(line), xml_escaped(page.subtitle_lines[line]).c_str());
    }

    // What the colours of the bars mean, at the top right.
    append(out, "<g class=\"legend\">\n");
    const std::array<std::pair<const char*, std::string_view>, 3> legend = {{
        {within_colour, "within the tolerance"},
        {beyond_colour, "beyond it"},
        {not_finite_colour, "not finite"},
    }};
    double legend_x = legend_left;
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
            const double subtitle_below = line_height * static_cast<double>(subtitle_lines_below(page));
            append(out, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", left,
                   76 + subtitle_below + line_height * static_cast<double>(line),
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
    // Every 30 degrees of a full turn, 15 of a half wave, 10 of a quarter.
    const int every = page.span == 360 ? 30 : page.span == 180 ? 15 : 10;
    const int span = static_cast<int>(page.span);
    append(out, "<g class=\"grid\" stroke=\"#ddd\">\n");
    for (int degrees = 0; degrees <= span; degrees += every) {
        append(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\"/>\n", page.x(degrees), top, page.x(degrees),
               bottom + 5);
    }
    for (const Tick& tick : ticks) {
        const double y = page.scale.y(tick.error);
        append(out, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>\n", left - 5, y, right, y);
    }
    append(out, "</g>\n<g class=\"ticks\" fill=\"#222\">\n");
    for (int degrees = 0; degrees <= span; degrees += every) {
        append(out, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", page.x(degrees), bottom + 22,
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
void put_missing_angles(std::string& out, const Page& page, const PlotWords& words)
{
    if (!words.missing_from) {
        return;
    }
    const double x = page.x(*words.missing_from);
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

// Whether bar k's error is above the axis, which the errors of the entries
// whose correctly rounded value is normal span.
bool off_the_scale(const Page& page, std::size_t k)
{
    const ErrorBins::Bin& bin = page.all[k];
    return bin.filled && std::isfinite(bin.max_error) && bin.max_error > std::pow(10.0, page.scale.high);
}

// One bar a bin, from the bottom of the axis up to its largest error: those
// within the tolerance first, so that their neighbours do not cover the
// bars beyond it, which are widened.
void put_bars(std::string& out, const Page& page, const PlotWords& words, double tolerance)
{
    append(out, "<g class=\"bins\">\n");
    Line line;
    for (const bool beyond_pass : {false, true}) {
        for (std::size_t k = 0; k < page.shown; ++k) {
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
            if (finite && off_the_scale(page, k)) {
                // A chevron at its top: the bar goes on past the axis.
                append(out,
                       "<path class=\"off-scale\" d=\"M%.2f %.2f L%.2f %.2f L%.2f %.2f\" fill=\"none\" "
                       "stroke=\"#222\" stroke-width=\"1.5\"/>\n",
                       x + width / 2 - 4, top + 7, x + width / 2, top + 2, x + width / 2 + 4, top + 7);
            }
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
    // The subtitle, in lines that end short of the legend, and the notes'
    // lines under it; the plot moves down to make room for all but the
    // first.
    constexpr auto subtitle_width = static_cast<std::size_t>((legend_left - 24 - left) / character_width);
    page.subtitle_lines = wrapped(words.subtitle, subtitle_width);
    constexpr std::size_t note_width = 160;
    for (const std::string& note : words.notes) {
        for (const std::string& line : wrapped(note, note_width)) {
            page.note_lines.push_back(line);
        }
    }
    // A half or a quarter wave over its own degrees, its end in its last
    // bin.
    page.span = 360.0 / sine_table::waves_per_turn(words.angles.wave);
    page.shown = static_cast<std::size_t>(2 * page.span);
    page.all = errors.all();
    for (std::size_t k = page.shown; k < bins; ++k) {
        ErrorBins::Bin& last = page.all[page.shown - 1];
        const ErrorBins::Bin& past = page.all[k];
        if (past.filled) {
            const std::size_t beyond = last.beyond + past.beyond;
            last.count(past.entry, past.max_error);
            last.beyond = beyond;
        }
        page.all[k] = {};
    }
    for (std::size_t k = 0; k < bins; ++k) {
        const ErrorBins::Bin& bin = page.all[k];
        const bool drawn = bin.filled && std::isfinite(bin.max_error) && bin.max_error > 0;
        page.decades[k] = drawn ? std::log10(bin.max_error) : std::numeric_limits<double>::quiet_NaN();
    }
    page.scale = scale_of(page.decades, tolerance, words.normal_most);
    double off_scale_most = 0;
    for (std::size_t k = 0; k < page.shown; ++k) {
        const auto [x, width] = bar_span(page, k);
        if (page.all[k].filled) {
            page.bars.push_back({x, bar_top(page, k), x + width, bottom});
        }
        if (is_beyond(page.all[k])) {
            page.beyond_bars.push_back({x, bar_top(page, k), x + width, bottom});
        }
        if (off_the_scale(page, k)) {
            off_scale_most = std::max(off_scale_most, page.all[k].max_error);
        }
    }
    if (off_scale_most > 0) {
        page.note_lines.push_back("bars marked ^ go on past the axis, which spans the errors where the correctly "
                                  "rounded value is normal: up to " +
                                  readable_error_text(off_scale_most, 0, tolerance, off_scale_most > tolerance) + " " +
                                  words.unit + " where it is 0 or subnormal");
    }
    page.notes_height = line_height * static_cast<double>(page.subtitle_lines.size() - 1 + page.note_lines.size());

    std::vector<Label> labels = places_of(page, errors, words);
    std::vector<Box> markers;
    markers.reserve(labels.size());
    for (const Label& label : labels) {
        markers.push_back({label.marker_x - 4, label.marker_y - 4, label.marker_x + 4, label.marker_y + 4});
    }
    const Tolerance line =
        tolerance_of(page, tolerance, tolerance_label(page, words, tolerance, tolerance_text), markers);
    const std::size_t rows = lay_out(labels, page, line, markers);
    const double shift = page.notes_height + band_height(rows);

    std::string out;
    // About 160 bytes a bar drawn, and some thousands for the rest: grown
    // once, not doubled from empty.
    out.reserve(4096 + page.shown * 192);
    put_header(out, page, words, page_height + shift + use_panels_height(words.use));
    append(out, "<g transform=\"translate(0 %.0f)\">\n", shift);
    put_grid_and_ticks(out, page, words);
    put_missing_angles(out, page, words);
    append(out, "<path class=\"axes\" d=\"M%.0f %.0f V%.0f H%.0f\" fill=\"none\" stroke=\"#222\"/>\n", left, top,
           bottom, right);
    put_bars(out, page, words, tolerance);
    put_tolerance(out, line, top - band_height(rows));
    put_labels(out, labels, rows);
    append(out, "</g>\n");
    put_use_panels(out, words.use, page_height + shift);
    append(out, "</svg>\n");
    return out;
}

} // namespace sine_table_check
