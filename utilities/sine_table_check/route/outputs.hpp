// The writing of each thing that a check writes where the plan sends it
// (read/plan.hpp). The plot goes to its file, replaced whole once the plot
// is, or to stdout, for "-" and for a path that names the checker's own
// stdout (/dev/stdout, /proc/self/fd/1, or the file it was sent to).
#ifndef SINE_TABLE_CHECK_ROUTE_OUTPUTS_HPP
#define SINE_TABLE_CHECK_ROUTE_OUTPUTS_HPP

#include "sine_table/file_replacement.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"
#include "sine_table_check/read/table_input.hpp"
#include "sine_table_check/render/documents.hpp"

namespace sine_table_check {

class Outputs {
public:
    // Makes the plot's new file, before anything is measured, so that a plot
    // that cannot be written fails at once. A plot over the table, by any
    // name or link, is refused: "--plot sintab.bin", meant as "plot, and
    // check sintab.bin", asks for just that.
    Outputs(const Options& options, const Plan& plan, const Table& table);

    // Writes each document where it goes: the plot first, which is then
    // whole whatever becomes of stdout, then stdout, then stderr. With
    // --list, the listing goes between main and main_end, as it comes.
    void write(const Documents& documents, Listing* listing);

private:
    const char* plot_path_;
    Routes routes_;
    sine_table::FileReplacement file_;
};

} // namespace sine_table_check

#endif
