// make_sintab: write a sample sine table for sine_table_dump.
//
// Writes "sintab.bin" (or the file named by the one argument) in the current
// directory: for each angle of the dump's sweep, the sine of that angle in
// degrees, rounded to binary32, in the table's format.

#include "sweep.hpp"
#include "table.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "sintab.bin";
    std::vector<unsigned char> table(sine_table::table_size);
    sine_table::for_each_angle([&](std::size_t k, float i) {
        const auto entry = static_cast<float>(std::sin(static_cast<double>(i) * std::numbers::pi / 180.0));
        sine_table::encode_entry(entry, &table[k * sine_table::entry_size]);
    });

    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(table.data(), 1, table.size(), file) != table.size() || std::fclose(file) != 0) {
        (void)std::fprintf(stderr, "make_sintab: %s: %s\n", name, std::strerror(errno));
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
