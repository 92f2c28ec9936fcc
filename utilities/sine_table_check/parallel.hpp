// The checker's work on a few threads: the table in stretches, each thread
// taking the next when it is free.
#ifndef SINE_TABLE_CHECK_PARALLEL_HPP
#define SINE_TABLE_CHECK_PARALLEL_HPP

#include "sine_table_check/reference.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace sine_table_check {

// Runs work(first, end) on a few threads for consecutive stretches of count
// entries, and returns their results in entry order. Measuring is all the
// checker's time, and its stretches are independent. Each thread takes the
// next stretch whenever it is free, since starting a thread can take as long
// as measuring ten thousand entries: the threads started first do more, and
// no thread is started once every stretch is taken. A thread that cannot be
// started is no error: the threads there are take its stretches, the calling
// thread at least. Memory that a thread cannot have ends the work of all,
// and is then reported from the calling thread.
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

template <typename Work>
auto in_parallel(std::size_t count, Work work, std::size_t stretch = 4096)
    -> std::vector<decltype(work(std::size_t{}, std::size_t{}))>
{
    constexpr unsigned most_threads = 8;
    const std::size_t stretches = std::max<std::size_t>(1, (count + stretch - 1) / stretch);
    const unsigned threads = std::clamp<unsigned>(std::min<std::size_t>(usable_cpus(), stretches), 1, most_threads);
    std::vector<decltype(work(std::size_t{}, std::size_t{}))> results(stretches);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> out_of_memory{false};
    auto take_stretches = [&] {
        try {
            for (std::size_t s = next++; s < stretches && !out_of_memory; s = next++) {
                results[s] = work(s * stretch, std::min(count, (s + 1) * stretch));
            }
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 1; t < threads && next < stretches; ++t) {
        try {
            pool.emplace_back([&] {
                take_stretches();
                sine_table_check::free_thread_caches();
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    take_stretches();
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
