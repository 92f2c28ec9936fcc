// Which line writer the run uses. The installed tool takes the fastest that
// the CPU supports and ignores its arguments (fastest_line_writer.cpp); the
// tests and the benchmark build the same program with named_line_writer.cpp,
// which takes the one named by its argument, to run each on this CPU.
#ifndef SINE_TABLE_DUMP_LINE_WRITER_CHOICE_HPP
#define SINE_TABLE_DUMP_LINE_WRITER_CHOICE_HPP

#include "sine_table_dump/lines.hpp"

namespace sine_table_dump {

const LineWriter& chosen_line_writer(int argc, char** argv);

} // namespace sine_table_dump

#endif
