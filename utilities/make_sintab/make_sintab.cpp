// make_sintab: write a sample sine table for sine_table_dump.
//
// Usage: make_sintab [--nominal] [FILE]
//
// Writes FILE (default "sintab.bin") in the table's format: for each angle of
// the dump's sweep, its sine in degrees rounded to binary32. With --nominal,
// the table that such tables often are instead: the sines of the 360,000
// nominal angles k * 0.001 degrees, which drift away from the sweep's.

#include "sine.hpp"
#include "sweep.hpp"
#include "table.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> sweep_table()
{
    std::vector<unsigned char> table(sine_table::table_size);
    sine_table::for_each_angle([&](std::size_t k, float i) {
        const auto entry = static_cast<float>(sine_table::sine({i, sine_table::degrees_per_turn}));
        sine_table::encode_entry(entry, &table[k * sine_table::entry_size]);
    });
    return table;
}

std::vector<unsigned char> nominal_table()
{
    constexpr std::size_t angles = 360000;
    std::vector<unsigned char> table(angles * sine_table::entry_size);
    for (std::size_t k = 0; k < angles; ++k) {
        const auto entry =
            static_cast<float>(sine_table::sine({static_cast<double>(k), sine_table::millidegrees_per_turn}));
        sine_table::encode_entry(entry, &table[k * sine_table::entry_size]);
    }
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    const bool nominal = argc > 1 && std::strcmp(argv[1], "--nominal") == 0;
    const int names = nominal ? 2 : 1;
    if (argc > names + 1) {
        (void)std::fprintf(stderr, "usage: make_sintab [--nominal] [FILE]\n");
        return EXIT_FAILURE;
    }
    const char* name = argc > names ? argv[names] : "sintab.bin";
    const std::vector<unsigned char> table = nominal ? nominal_table() : sweep_table();

    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(table.data(), 1, table.size(), file) != table.size() || std::fclose(file) != 0) {
        (void)std::fprintf(stderr, "make_sintab: %s: %s\n", name, std::strerror(errno));
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
