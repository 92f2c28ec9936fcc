// Which line writer the run uses. The installed tool takes the fastest that
// the CPU supports and ignores its arguments (fastest_path.cpp); the tests
// build the same program with named_path.cpp, which takes the path named by
// its one argument, to run every path on this CPU.
#ifndef SINE_TABLE_DUMP_PATH_CHOICE_HPP
#define SINE_TABLE_DUMP_PATH_CHOICE_HPP

#include "lines.hpp"

namespace sine_table_dump {

Path chosen_path(int argc, char** argv);

} // namespace sine_table_dump

#endif
