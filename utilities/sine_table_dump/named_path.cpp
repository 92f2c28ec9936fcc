// Test builds only: the path named by the one argument, which this CPU must
// support.

#include "path_choice.hpp"

#include <cstdio>
#include <cstdlib>

sine_table_dump::Path sine_table_dump::chosen_path(int argc, char** argv)
{
    const auto path = argc == 2 ? path_named(argv[1]) : std::nullopt;
    if (!path || !supported(*path)) {
        (void)std::fprintf(stderr, "usage: %s scalar|avx2|avx512 (one this CPU supports)\n", argv[0]);
        std::exit(2);
    }
    return *path;
}
