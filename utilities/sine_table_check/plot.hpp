// The chart that --plot draws: the largest error in each half degree of the
// angle, on a logarithmic scale, with the tolerance drawn across, as a
// standalone SVG document.
#ifndef SINE_TABLE_CHECK_PLOT_HPP
#define SINE_TABLE_CHECK_PLOT_HPP

#include "sine_table_check/reference.hpp"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

namespace sine_table_check {

class Plot {
public:
    static constexpr std::size_t bins = 720;

    // tolerance_text is the tolerance as given.
    Plot(double tolerance, std::string tolerance_text);

    // Counts the error of entry k, whose value is entry, at angle.
    void add(std::size_t k, Angle angle, float entry, double error);

    // Counts what another plot of the same table, for entries after all of
    // this one's, has counted.
    void add(const Plot& later);

    // Writes the document, with a title that names the table and its max
    // error and a subtitle that says what it was checked against; false, with
    // errno set, if a write failed.
    bool write_svg(std::FILE* file, const std::string& title, const std::string& subtitle) const;

private:
    struct Bin {
        bool filled = false;
        double max_error = 0;
        std::size_t entry = 0;
        Angle angle{};
        float value = 0;
    };

    double tolerance_;
    std::string tolerance_text_;
    std::array<Bin, bins> bins_{};
};

} // namespace sine_table_check

#endif
