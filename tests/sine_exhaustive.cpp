// Exhaustive check of the checker's double-precision sine: for every binary32
// angle in [0, 360) degrees (1,135,869,952 of them), sine() must be within
// sine_relative_error of the exact sine, which MPFR gives to 128 bits, and
// exactly 0 where the exact sine is. The one polynomial of the angle's
// quarter turn, which a loop over angles in order evaluates alone, and the
// quick verdicts of each instruction set's vector kernels that this CPU has
// must give the same sine, bit for bit: they are the same arithmetic, the
// kernels run a few lanes at a time. Prints the largest relative error found
// and the kernels it ran (and those it could not), and exits 1 on any
// failure.
//
// With --quick it takes every 61st angle, and every angle from 179 to 181
// degrees and from 359 on, where the sine is small: a few seconds' work.
//
// Usage: sine_exhaustive [--quick] [THREADS]   (default: the CPUs it may use);
// --help says so.

#include "exhaustive.hpp"
#include "sine_table/cpu.hpp"
#include "sine_table/sine.hpp"
#include "sine_table_check/measure/quick_verdicts.hpp"
#include "sine_table_check/measure/reference.hpp"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using sine_table_check::quick_chunk;
using sine_table_check::QuickVerdicts;
using sine_table_check::VectorKernels;

constexpr std::uint32_t end_bits = 0x43B40000; // 360.0F
static_assert(std::bit_cast<std::uint32_t>(360.0F) == end_bits);

struct Found {
    std::uint64_t angles = 0;
    std::uint64_t beyond = 0;
    std::uint64_t differing = 0;
    double worst = 0;
    float worst_angle = 0;
    std::vector<std::string> failures;

    void add(const Found& other)
    {
        angles += other.angles;
        beyond += other.beyond;
        differing += other.differing;
        if (other.worst > worst) {
            worst = other.worst;
            worst_angle = other.worst_angle;
        }
        for (const std::string& failure : other.failures) {
            if (failures.size() < 10) {
                failures.push_back(failure);
            }
        }
    }

    void fail(const char* format, float angle, double value)
    {
        if (failures.size() < 10) {
            char text[160];
            (void)std::snprintf(text, sizeof text, format, static_cast<double>(angle), value);
            failures.emplace_back(text);
        }
    }
};

// The error of sine(angle) relative to the exact sine, 0 where both are 0,
// and infinite where only one is.
double relative_error(mpfr_ptr x, mpfr_ptr exact, mpfr_ptr error, float angle, double sine)
{
    mpfr_set_flt(x, angle, MPFR_RNDN);
    mpfr_sinu(exact, x, 360, MPFR_RNDN);
    if (mpfr_zero_p(exact) != 0) {
        return sine == 0 ? 0 : INFINITY;
    }
    mpfr_sub_d(error, exact, sine, MPFR_RNDN);
    mpfr_div(error, error, exact, MPFR_RNDN);
    return std::fabs(mpfr_get_d(error, MPFR_RNDN));
}

// The sine of x degrees from the one polynomial that its quarter of a turn
// needs, as a loop over angles in order nearest one quarter evaluates it.
double one_polynomial(double x)
{
    constexpr auto scales = sine_table::detail::unit_scales(sine_table::degrees_per_turn);
    return sine_table::with_polynomials(sine_table::polynomials_between(x, x, scales), [&](auto polynomials) {
        return sine_table::sine<decltype(polynomials)::value>(x, scales);
    });
}

// The angles bits first to end - 1 that the run takes.
Found check_stretch(std::uint32_t first, std::uint32_t end, std::uint32_t stride,
                    const std::vector<const VectorKernels*>& kernel_sets)
{
    Found found;
    mpfr_t x;
    mpfr_t exact;
    mpfr_t error;
    mpfr_inits2(128, x, exact, error, static_cast<mpfr_ptr>(nullptr));
    const std::array<double, 1> thresholds = {0.5};
    std::array<double, quick_chunk> angles{};
    std::array<double, quick_chunk> entries{};
    QuickVerdicts quick;
    for (std::uint32_t bits = first; bits < end;) {
        std::size_t count = 0;
        for (; count < quick_chunk && bits < end; ++count, bits += stride) {
            angles[count] = std::bit_cast<float>(bits);
        }
        for (std::size_t k = 0; k < count; ++k) {
            const auto angle = static_cast<float>(angles[k]);
            const double sine = sine_table::sine({angles[k], sine_table::degrees_per_turn});
            const double relative = relative_error(x, exact, error, angle, sine);
            ++found.angles;
            if (relative > found.worst) {
                found.worst = relative;
                found.worst_angle = angle;
            }
            if (!(relative <= sine_table::sine_relative_error)) {
                ++found.beyond;
                found.fail("sin(%.9g): relative error %.3g", angle, relative);
            }
            if (const double one = one_polynomial(angles[k]);
                std::bit_cast<std::uint64_t>(one) != std::bit_cast<std::uint64_t>(sine)) {
                ++found.differing;
                found.fail("sin(%.9g): the one polynomial of its quarter turn differs by %.3g", angle, one - sine);
            }
            entries[k] = static_cast<float>(sine);
        }
        for (const VectorKernels* kernels : kernel_sets) {
            sine_table_check::measure_quickly(*kernels, {angles.data(), count}, sine_table::degrees_per_turn,
                                              {entries.data(), count}, thresholds, quick);
            for (std::size_t k = 0; k < count; ++k) {
                const double sine = sine_table::sine({angles[k], sine_table::degrees_per_turn});
                if (std::bit_cast<std::uint64_t>(quick.sine[k]) != std::bit_cast<std::uint64_t>(sine)) {
                    ++found.differing;
                    found.fail("sin(%.9g): the vector kernels' sine differs by %.3g", static_cast<float>(angles[k]),
                               quick.sine[k] - sine);
                }
            }
        }
    }
    mpfr_clears(x, exact, error, static_cast<mpfr_ptr>(nullptr));
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    exhaustive::Options options;
    if (const auto status = exhaustive::parse_options(
            argc, argv, "sine_exhaustive",
            "every 61st angle, and all from 179 to 181 and from 359 degrees, where the sine is small", options)) {
        return *status;
    }
    const bool quick_run = options.quick;
    const unsigned threads = options.threads;

    std::vector<const VectorKernels*> kernel_sets;
    for (const VectorKernels& kernels : sine_table_check::vector_kernels()) {
        if (sine_table::cpu_has(kernels.needs)) {
            kernel_sets.push_back(&kernels);
        } else {
            exhaustive::say_not_checked("the " + std::string(kernels.name) + " quick verdicts");
        }
    }

    // Stretches of angles, taken in turn by the threads: whole, or every
    // 61st angle, with the degrees around 180 and below 360 whole.
    struct Stretch {
        std::uint32_t first;
        std::uint32_t end;
        std::uint32_t stride;
    };
    std::vector<Stretch> stretches;
    constexpr std::uint32_t stretch = 1 << 20;
    const std::uint32_t stride = quick_run ? 61 : 1;
    for (std::uint32_t first = 0; first < end_bits; first += stretch) {
        stretches.push_back({first, std::min(end_bits, first + stretch), stride});
    }
    if (quick_run) {
        // Where the sine is small and the reduction matters most.
        stretches.push_back({std::bit_cast<std::uint32_t>(179.0F), std::bit_cast<std::uint32_t>(181.0F), 1});
        stretches.push_back({std::bit_cast<std::uint32_t>(359.0F), end_bits, 1});
    }

    std::mutex lock;
    Found total;
    exhaustive::run<Found>(
        stretches.size(), threads,
        [&](std::size_t s, Found& found) {
            found.add(check_stretch(stretches[s].first, stretches[s].end, stretches[s].stride, kernel_sets));
        },
        [&](Found& found) {
            const std::lock_guard<std::mutex> guard(lock);
            total.add(found);
        });

    std::string names;
    for (const VectorKernels* kernels : kernel_sets) {
        names += (names.empty() ? "" : ", ") + std::string(kernels->name);
    }
    std::printf("binary32 angles in [0, 360) checked: %llu (%s), on %u threads\n",
                static_cast<unsigned long long>(total.angles),
                quick_run ? "every 61st, and all from 179 to 181 and from 359 degrees" : "all", threads);
    std::printf("largest relative error: %.3g (2^%.2f) at sin(%.9g); bound 2^%.0f\n", total.worst,
                std::log2(total.worst), static_cast<double>(total.worst_angle),
                std::log2(sine_table::sine_relative_error));
    std::printf("beyond the bound: %llu\n", static_cast<unsigned long long>(total.beyond));
    std::printf("the one polynomial of each quarter turn, and the vector kernels (%s): %llu sines differ "
                "from the scalar one\n",
                names.c_str(), static_cast<unsigned long long>(total.differing));
    for (const std::string& failure : total.failures) {
        std::printf("  %s\n", failure.c_str());
    }
    return total.beyond == 0 && total.differing == 0 ? 0 : 1;
}
