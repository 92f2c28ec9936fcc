/*
 * Picks the line writer from the CPU's features alone, leaving both arguments unread.
 */
#include "sine_table_dump/line_writer_choice.hpp"

const sine_table_dump::LineWriter& sine_table_dump::chosen_line_writer(int /*argc*/, char** /*argv*/)
{
    return fastest_line_writer();
}
