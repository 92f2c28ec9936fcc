// The panels that --plot adds under the errors of the entries with --use:
// the error of the function the table makes, over the turn (the least and
// the largest in each half degree, a band about zero); and with --tone, the
// tone's spectrum in dBc, the largest spur marked.
#ifndef SINE_TABLE_CHECK_RENDER_PLOT_USE_HPP
#define SINE_TABLE_CHECK_RENDER_PLOT_USE_HPP

#include "sine_table_check/measure/use_error.hpp"

#include <cstdint>
#include <string>

namespace sine_table_check {

struct UsePlot {
    const UseFigures* figures = nullptr;
    // Each panel's title; the errors' unit ("LSB", or "" for units of the
    // sine) and its size in units of the sine; the tone's record.
    std::string function_title;
    std::string tone_title;
    std::string unit;
    double per_unit = 1;
    std::uint64_t samples = 0;
};

// The height the panels take, below the plot.
double use_panels_height(const UsePlot& plot);

// Writes them, from y down.
void put_use_panels(std::string& out, const UsePlot& plot, double y);

} // namespace sine_table_check

#endif
