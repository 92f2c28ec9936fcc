// The harness of the exhaustive checks (sine_exhaustive,
// fixed_format_exhaustive and reference_test's checks of every angle): the
// command line [--quick] [THREADS], the threads they run on (as many as the
// CPUs this process may use, as nproc counts them), a queue of stretches
// that the threads take in turn, and the lines that say what a CPU could
// not check.
#ifndef SINE_TABLE_TESTS_EXHAUSTIVE_HPP
#define SINE_TABLE_TESTS_EXHAUSTIVE_HPP

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace exhaustive {

// The CPUs this process may run on: those of its affinity (taskset, a
// container's cpuset), else those of the machine; at least 1.
inline unsigned usable_cpus()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    return std::max(1U, std::thread::hardware_concurrency());
}

struct Options {
    bool quick = false;
    unsigned threads = usable_cpus();
};

// Reads "program [--quick] [THREADS]" into options; or says the usage, on
// stdout for --help or -h, and returns the status to exit with: 0 there, 2
// for an argument it does not know. quick says what --quick checks.
inline std::optional<int> parse_options(int argc, char** argv, const char* program, const char* quick, Options& options)
{
    const auto usage = [&](std::FILE* to) {
        (void)std::fprintf(to,
                           "usage: %s [--quick] [THREADS]\n"
                           "  --quick   %s\n"
                           "  THREADS   how many threads check (default: the CPUs it may use, %u)\n",
                           program, quick, usable_cpus());
    };
    for (int a = 1; a < argc; ++a) {
        char* end = nullptr;
        const unsigned long threads = std::strtoul(argv[a], &end, 10);
        if (std::strcmp(argv[a], "--quick") == 0) {
            options.quick = true;
        } else if (std::strcmp(argv[a], "--help") == 0 || std::strcmp(argv[a], "-h") == 0) {
            usage(stdout);
            return 0;
        } else if (*argv[a] != '\0' && *end == '\0' && threads > 0 && threads < 4096) {
            options.threads = static_cast<unsigned>(threads);
        } else {
            usage(stderr);
            return 2;
        }
    }
    return std::nullopt;
}

// Says that a CPU could not run something, so that a host without it does
// not pass in silence.
inline void say_not_checked(std::string_view what)
{
    std::printf("not checked: %.*s, which this CPU cannot run\n", static_cast<int>(what.size()), what.data());
}

// Runs task(s, local) for each stretch s < count on threads threads, each
// taking the next stretch when it is free, with a Local of its own; then
// at_end(local) on each thread before it ends. The calling thread, while it
// waits, calls while_waiting every 200 ms where it is given one.
template <typename Local, typename Task>
void run(std::size_t count, unsigned threads, Task task, const std::function<void(Local&)>& at_end = {},
         const std::function<void()>& while_waiting = {})
{
    std::atomic<std::size_t> next{0};
    std::atomic<unsigned> finished{0};
    auto work = [&] {
        Local local{};
        for (std::size_t s; (s = next.fetch_add(1)) < count;) {
            task(s, local);
        }
        if (at_end) {
            at_end(local);
        }
        ++finished;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(threads, 1U); ++t) {
        pool.emplace_back(work);
    }
    while (while_waiting && finished.load() < pool.size()) {
        while_waiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

} // namespace exhaustive

#endif
