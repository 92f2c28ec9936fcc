// The checker's work on as many threads as it is worth: the table in
// stretches, each thread taking the next when it is free.
#ifndef SINE_TABLE_CHECK_MEASURE_PARALLEL_HPP
#define SINE_TABLE_CHECK_MEASURE_PARALLEL_HPP

#include "sine_table/cpu.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace sine_table_check {

using sine_table::usable_cpus;

// Threads that help the calling thread with its work, started when first
// needed and kept for the rest of the run: a check asks for help three
// times (the entries, the slip search, the count), and a thread costs the
// kernel more to start and to end (its stack freed, every other CPU of the
// process told to forget its pages) than a stretch of the work takes. They
// are never ended: the process ends them all at its exit, where they wait.
class Helpers {
public:
    // The one set of helpers, never destroyed, since its threads may still
    // wait on it when the process exits.
    static Helpers& shared()
    {
        static Helpers& helpers = *new Helpers;
        return helpers;
    }

    // Has count helpers each run task once, starting threads where there
    // are fewer, and returns how many it asked: as many as could be had,
    // none where threads cannot be started, or when called from a helper
    // or while the helpers work for another thread. Then wait() must be
    // called, before task ends.
    unsigned start(unsigned count, const std::function<void()>& task)
    {
        if (is_helper()) {
            return 0;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        if (task_ != nullptr) {
            return 0;
        }
        while (threads_ < count) {
            try {
                std::thread(&Helpers::serve, this).detach();
                ++threads_;
            } catch (const std::system_error&) {
                break;
            }
        }
        wanted_ = std::min(count, threads_);
        if (wanted_ > 0) {
            task_ = &task;
            wake_.notify_all();
        }
        return wanted_;
    }

    // Waits until the helpers that took the task are done with it; those
    // that have not yet taken it no longer will.
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wanted_ = 0;
        done_.wait(lock, [this] { return running_ == 0; });
        task_ = nullptr;
    }

private:
    Helpers() = default;

    static bool& is_helper()
    {
        thread_local bool helper = false;
        return helper;
    }

    void serve()
    {
        is_helper() = true;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return wanted_ > 0; });
            --wanted_;
            ++running_;
            const std::function<void()>& task = *task_;
            lock.unlock();
            task();
            lock.lock();
            if (--running_ == 0) {
                done_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* task_ = nullptr;
    unsigned threads_ = 0;
    unsigned wanted_ = 0;
    unsigned running_ = 0;
};

// Runs work(first, end) for consecutive stretches of count entries, on as
// many threads as the work is worth, and returns their results in entry
// order. The stretches are independent, and each thread takes the next
// whenever it is free. The calling thread takes the first two alone, and
// times the second (the first warms the caches, and takes a few times
// longer): a helper is asked for each worth_a_thread of the work left at
// that pace, up to one for each CPU (and most_threads), since waking one
// and having it done costs some tens of microseconds, and starting one the
// first time some tenths of a millisecond. A helper that cannot be had is no
// error: the threads there are take its stretches, the calling thread at
// least. Memory that a thread cannot have ends the work of all, and is then
// reported from the calling thread.
template <typename Work>
auto in_parallel(std::size_t count, Work work, std::size_t stretch = 4096)
    -> std::vector<decltype(work(std::size_t{}, std::size_t{}))>
{
    constexpr unsigned most_threads = 8;
    constexpr double worth_a_thread_us = 1000;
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
    const unsigned helpers = std::min(threads - 1, worth);
    if (helpers > 0 && next < stretches) {
        const std::function<void()> help = [&] { take_stretches(false); };
        const bool helped = Helpers::shared().start(helpers, help) > 0;
        take_stretches(false);
        if (helped) {
            Helpers::shared().wait();
        }
    } else {
        take_stretches(false);
    }
    if (out_of_memory) {
        throw std::bad_alloc();
    }
    return results;
}

} // namespace sine_table_check

#endif
