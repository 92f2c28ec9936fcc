// Exhaustive check of format_fixed: every one of the 2^32 binary32 bit
// patterns is formatted and compared with snprintf("%f") of the same value
// widened to double. Prints what it found and exits 1 on any difference.
//
// snprintf is the expensive half. With --quick it is called once for each
// magnitude: the positive pattern is compared with its text, and the negative
// one with "-" followed by it, which is how printf prints the sign of every
// value, zeros, infinities and NaNs included; every 64th negative pattern is
// still compared with snprintf's own text, to confirm that rule as it goes.
// That takes about half as long.
//
// Usage: fixed_format_exhaustive [--quick] [THREADS]   (default: all)

#include "fixed_format.hpp"
#include "printf_oracle.hpp"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t chunk_count = 4096;
constexpr std::uint64_t chunk_size = (std::uint64_t{1} << 31) / chunk_count;
constexpr int mismatches_shown = 20;

struct Results {
    bool quick = false;
    std::atomic<std::uint64_t> next_chunk{0};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report;
};

// Compares format_fixed's text for bits with expected, and checks that it
// stays within max_length; reports the first few differences.
void check(std::uint32_t bits, const std::string& expected, Results& results)
{
    char actual[fixed_format::max_length + 16];
    const char* end = fixed_format::format_fixed(actual, std::bit_cast<float>(bits));
    const auto length = static_cast<std::size_t>(end - actual);
    if (length <= fixed_format::max_length && expected.compare(0, std::string::npos, actual, length) == 0) {
        return;
    }
    if (results.mismatches.fetch_add(1) < mismatches_shown) {
        const std::lock_guard<std::mutex> lock(results.report);
        std::printf("MISMATCH 0x%08X: snprintf \"%s\", format_fixed \"%.*s\"\n", static_cast<unsigned>(bits),
                    expected.c_str(), static_cast<int>(length), actual);
        (void)std::fflush(stdout);
    }
}

void work(Results& results)
{
    constexpr std::uint32_t sign = 0x80000000;
    for (;;) {
        const std::uint64_t chunk = results.next_chunk.fetch_add(1);
        if (chunk >= chunk_count) {
            return;
        }
        const std::uint64_t first = chunk * chunk_size;
        std::string negative;
        for (std::uint64_t magnitude = first; magnitude < first + chunk_size; ++magnitude) {
            const auto positive = static_cast<std::uint32_t>(magnitude);
            const std::string expected = printf_fixed(positive);
            check(positive, expected, results);
            if (!results.quick) {
                check(positive | sign, printf_fixed(positive | sign), results);
                continue;
            }
            negative.assign(1, '-').append(expected);
            check(positive | sign, negative, results);
            if (magnitude % 64 == 0) {
                check(positive | sign, printf_fixed(positive | sign), results);
            }
        }
        results.checked.fetch_add(2 * chunk_size);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Results results;
    unsigned threads = std::thread::hardware_concurrency();
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--quick") == 0) {
            results.quick = true;
        } else {
            threads = static_cast<unsigned>(std::strtoul(argv[k], nullptr, 10));
        }
    }
    if (threads == 0) {
        threads = 1;
    }
    std::printf("checking all 2^32 bit patterns against snprintf(\"%%f\") on %u threads%s\n", threads,
                results.quick ? ", negative ones by printf's sign rule" : "");
    (void)std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(work, std::ref(results));
    }
    for (auto& thread : pool) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%llu patterns checked, %llu mismatches, %.0f s\n",
                static_cast<unsigned long long>(results.checked.load()),
                static_cast<unsigned long long>(results.mismatches.load()), seconds);
    return results.mismatches.load() == 0 && results.checked.load() == (std::uint64_t{1} << 32) ? EXIT_SUCCESS
                                                                                                : EXIT_FAILURE;
}
