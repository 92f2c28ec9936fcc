// The checker's command line: the table, its layout (the angles of its
// entries, their format, byte order and header), the tolerance, and what to
// print beside the report.
#ifndef SINE_TABLE_CHECK_READ_OPTIONS_HPP
#define SINE_TABLE_CHECK_READ_OPTIONS_HPP

#include "sine_table/layout.hpp"

#include <string>

namespace sine_table_check {

inline constexpr int status_within = 0;
inline constexpr int status_beyond = 1;
inline constexpr int status_trouble = 2;

struct Options {
    const char* table = "sintab.bin";
    sine_table::Layout layout;
    bool list = false;
    // With list, every entry rather than those beyond the tolerance.
    bool list_all = false;
    // The report, and with list the list, as one JSON object.
    bool json = false;
    double tolerance = 0.5;
    // The tolerance as the report and the plot print it.
    std::string tolerance_text = "0.5";
    // The plot's file, "-" for stdout, or none.
    const char* plot = nullptr;
};

// The options of the command line; a wrong one ends the program with a
// usage message and status_trouble, --help and --version with theirs.
Options parse_options(int argc, char** argv);

inline constexpr const char* usage = "Usage: sine_table_check [OPTION]... [TABLE]\n";

// The tolerance as "%g" prints it, with more digits where "%g" would not
// read back as the same number; -0 is 0.
std::string tolerance_text(double tolerance);

} // namespace sine_table_check

#endif
