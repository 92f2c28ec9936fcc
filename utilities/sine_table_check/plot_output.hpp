// Where --plot puts the plot: a file, replaced whole once the plot is, or
// stdout, for "-" and for a path that names the checker's own stdout
// (/dev/stdout, /proc/self/fd/1, or the file it was sent to). The report
// then goes to stderr, so that the document stays whole.
#ifndef SINE_TABLE_CHECK_PLOT_OUTPUT_HPP
#define SINE_TABLE_CHECK_PLOT_OUTPUT_HPP

#include "sine_table/file_replacement.hpp"
#include "sine_table_check/options.hpp"
#include "sine_table_check/table_input.hpp"

#include <string>

namespace sine_table_check {

class PlotOutput {
public:
    // Makes the plot's new file, before anything is measured, so that a plot
    // that cannot be written fails at once. A plot over the table, by any
    // name or link, is refused: "--plot sintab.bin", meant as "plot, and
    // check sintab.bin", asks for just that.
    PlotOutput(const Options& options, const Table& table);

    [[nodiscard]] bool wanted() const
    {
        return path_ != nullptr;
    }

    [[nodiscard]] bool on_stdout() const
    {
        return on_stdout_;
    }

    // Writes the plot, and closes stdout if it is there.
    void write(const std::string& svg);

private:
    const char* path_;
    bool on_stdout_ = false;
    sine_table::FileReplacement file_;
};

} // namespace sine_table_check

#endif
