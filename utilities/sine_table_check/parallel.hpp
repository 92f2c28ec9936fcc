// The checker's work on as many threads as it is worth: the table in
// stretches, each thread taking the next when it is free.
#ifndef SINE_TABLE_CHECK_PARALLEL_HPP
#define SINE_TABLE_CHECK_PARALLEL_HPP

#include "sine_table_check/reference.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace sine_table_check {

// The CPUs this process may run on: fewer than the machine has under
// taskset or a container's limit, where more threads would only take turns.
inline unsigned usable_cpus()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    return std::thread::hardware_concurrency();
}

// Runs work(first, end) for consecutive stretches of count entries, on as
// many threads as the work is worth, and returns their results in entry
// order. The stretches are independent, and each thread takes the next
// whenever it is free. The calling thread takes the first two alone, and
// times the second (the first warms the caches, and takes a few times
// longer): a thread is started for each worth_a_thread of the work left at
// that pace, up to one for each CPU (and most_threads), since starting a thread
// and ending it cost the kernel some tenths of a millisecond, as much as
// measuring a good table's every entry takes a few threads. A thread that
// cannot be started is no error: the threads there are take its stretches,
// the calling thread at least. Memory that a thread cannot have ends the
// work of all, and is then reported from the calling thread.
template <typename Work>
auto in_parallel(std::size_t count, Work work, std::size_t stretch = 4096)
    -> std::vector<decltype(work(std::size_t{}, std::size_t{}))>
{
    constexpr unsigned most_threads = 8;
    constexpr double worth_a_thread_us = 2000;
    const std::size_t stretches = std::max<std::size_t>(1, (count + stretch - 1) / stretch);
    const unsigned threads = std::clamp<unsigned>(std::min<std::size_t>(usable_cpus(), stretches), 1, most_threads);
    std::vector<decltype(work(std::size_t{}, std::size_t{}))> results(stretches);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> out_of_memory{false};
    auto take_stretches = [&](bool one) {
        try {
            for (std::size_t s = next++; s < stretches && !out_of_memory; s = next++) {
                results[s] = work(s * stretch, std::min(count, (s + 1) * stretch));
                if (one) {
                    break;
                }
            }
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        }
    };
    // The first stretch warms the caches, the second is timed.
    take_stretches(true);
    const auto started = std::chrono::steady_clock::now();
    take_stretches(true);
    const std::chrono::duration<double, std::micro> second = std::chrono::steady_clock::now() - started;
    const double rest = second.count() * static_cast<double>(stretches > 2 ? stretches - 2 : 0);
    const auto worth = static_cast<unsigned>(std::min(rest / worth_a_thread_us, static_cast<double>(most_threads)));
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 1; t < threads && t <= worth && next < stretches; ++t) {
        try {
            pool.emplace_back([&] {
                take_stretches(false);
                sine_table_check::free_thread_caches();
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    take_stretches(false);
    for (auto& thread : pool) {
        thread.join();
    }
    if (out_of_memory) {
        throw std::bad_alloc();
    }
    return results;
}

} // namespace sine_table_check

#endif
