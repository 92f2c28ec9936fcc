/*
 * Defers the choice to fastest_path() and reads neither argument.
 */
#include "path_choice.hpp"

sine_table_dump::Path sine_table_dump::chosen_path(int /*argc*/, char** /*argv*/)
{
    return fastest_path();
}
