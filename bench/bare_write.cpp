// The limit for the dump's speed, kept for the benchmark: writing as many
// bytes as the dump's output holds, in writes of the dump's size from one
// reused buffer, with no formatting at all. Usage: bare_write BYTES. Not
// installed, not tested.

#include "sine_table_dump/writes.hpp"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: bare_write BYTES\n");
        return EXIT_FAILURE;
    }
    std::size_t left = std::strtoull(argv[1], nullptr, 10);
    static std::array<char, sine_table_dump::write_size> buffer;
    buffer.fill('0');
    (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    while (left != 0) {
        const std::size_t size = left < buffer.size() ? left : buffer.size();
        if (std::fwrite(buffer.data(), 1, size, stdout) != size) {
            return EXIT_FAILURE;
        }
        left -= size;
    }
    return std::fclose(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
