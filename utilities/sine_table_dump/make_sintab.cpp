// make_sintab: write a sample sine table for sine_table_dump.
//
// Writes "sintab.bin" (or the file named by the one argument) in the current
// directory: for each angle of the dump's sweep, the sine of that angle in
// degrees, rounded to binary32 and stored little-endian.

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "sintab.bin";
    std::FILE* table = std::fopen(name, "wb");
    if (table == nullptr) {
        (void)std::fprintf(stderr, "make_sintab: %s: %s\n", name, std::strerror(errno));
        return EXIT_FAILURE;
    }

    // The same single-precision sweep as the dump: the angle is rounded back
    // to binary32 after every 0.001 step.
    for (float i = 0.0F; i < 360.0F; i = static_cast<float>(static_cast<double>(i) + 0.001)) {
        const auto value = static_cast<float>(std::sin(static_cast<double>(i) * std::numbers::pi / 180.0));
        const auto bits = std::bit_cast<std::uint32_t>(value);
        const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
        (void)std::fwrite(bytes, 1, sizeof bytes, table);
    }

    if (std::ferror(table) != 0 || std::fclose(table) != 0) {
        (void)std::fprintf(stderr, "make_sintab: %s: %s\n", name, std::strerror(errno));
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
