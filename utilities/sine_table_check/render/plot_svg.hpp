// The chart that --plot draws: the largest error in each half degree of the
// angle, on a logarithmic scale that spans the errors, with the tolerance
// drawn across and the worst entries beyond it labelled, as a standalone SVG
// document that reads as a picture, without its tooltips.
#ifndef SINE_TABLE_CHECK_RENDER_PLOT_SVG_HPP
#define SINE_TABLE_CHECK_RENDER_PLOT_SVG_HPP

#include "sine_table/angles.hpp"
#include "sine_table_check/measure/error_bins.hpp"
#include "sine_table_check/render/plot_use.hpp"

#include <optional>
#include <string>
#include <vector>

namespace sine_table_check {

// What the plot says in words. The name may hold any bytes: those that are
// not UTF-8, and control characters, are shown as \xNN, and a long name is
// shortened in the middle so that the title keeps its words.
struct PlotWords {
    std::string name;
    // What the title says after the name.
    std::string title;
    std::string subtitle;
    // For a table that is short: the angle, in degrees, from which no entry
    // has an angle.
    std::optional<double> missing_from;
    // The notes that name the table's slips, shown under the title.
    std::vector<std::string> notes;
    // The unit of the errors, "ulp" or "LSB", and the angles, for the
    // labels.
    std::string unit = "ulp";
    sine_table::AngleSet angles;
    // Where the largest error is at 0 or a subnormal: the largest where the
    // correctly rounded value is normal, which the error axis spans.
    std::optional<double> normal_most;
    // With --use, the panels of the function's error and the tone's
    // spectrum, under the plot.
    UsePlot use;
};

// The document, of those bins, at that tolerance (printed as
// tolerance_text, as the report prints it).
std::string plot_svg(const ErrorBins& errors, const PlotWords& words, double tolerance,
                     const std::string& tolerance_text);

} // namespace sine_table_check

#endif
