// The AVX2 line writer: the kernel of vector_kernel.hpp over 4 lines, each
// number in a 64-bit lane until its digits are made, then each line in a
// register. Compiled for AVX2 and FMA, and run only where the CPU has them.

#include "sine_table_dump/vector_lines.hpp"

#if SINE_TABLE_DUMP_AVX2_LINES
#include "sine_table/cpu.hpp"
#include "sine_table_dump/vector_constants.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <immintrin.h>

SINE_TABLE_TARGET_REGION("avx2,fma")

namespace sine_table_dump::detail::avx2_lines {

constexpr std::size_t register_bytes = 32;
#include "sine_table_dump/lane_operations.hpp"

// With the operations of lane_operations.hpp, those that only AVX2 gives.
struct Avx2 : LaneOperations {
    // The low 32 bits of each 64-bit lane multiplied, whole; the ors of
    // three, two instructions in AVX2; and the high halves of the products
    // of 16-bit lanes.
    static Integers mul32(Integers a, Integers b)
    {
        return _mm256_mul_epu32(a, b);
    }
    static Integers or3(Integers a, Integers b, Integers c)
    {
        return _mm256_or_si256(_mm256_or_si256(a, b), c);
    }
    static Integers mulhi16(Integers a, Integers b)
    {
        return _mm256_mulhi_epu16(a, b);
    }

    // Whether every lane of a is below limit, from the compare's mask of
    // signs; a fused multiply-add, rounded once.
    static bool all_below(Doubles a, Doubles limit)
    {
        return _mm256_movemask_pd(_mm256_cmp_pd(a, limit, _CMP_LT_OQ)) == 0xF;
    }
    static Doubles fmadd(Doubles a, Doubles b, Doubles c)
    {
        return _mm256_fmadd_pd(a, b, c);
    }

    // A batch's entries: their magnitudes as doubles, and their signs.
    static Doubles magnitudes(Bits bits)
    {
        return _mm256_cvtps_pd(_mm_castsi128_ps(_mm_and_si128(bits, _mm256_castsi256_si128(load(magnitude_bits)))));
    }
    static unsigned signs(Bits bits)
    {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(bits)));
    }

    // The constants of a segment in registers. rest has the angle's constant
    // characters in its second 64-bit lane, the entry's in its fourth.
    struct Constants {
        Multipliers multipliers;
        Integers rest;
        Integers hundreds;
        Doubles first;
        Doubles step;
    };
    template <int angle_digits>
    static Constants constants(const SegmentConstants& constants)
    {
        return {multipliers(),
                _mm256_set_epi64x(static_cast<long long>(entry_constants), 0,
                                  static_cast<long long>(constants.angle_rest), 0),
                _mm256_set1_epi64x(static_cast<long long>(constants.hundreds_millionths)),
                _mm256_set1_pd(constants.first_millionths), _mm256_set1_pd(constants.step_millionths)};
    }

    static Integers load_control(const LineControl& control)
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(control.bytes.data()));
    }

    // One line, from the 128-bit lane of digits that the permutation moves to
    // both halves, beside the constants, by its control.
    template <int lane>
    static Integers line(Integers digits, const Constants& constants, const LineControl& control)
    {
        constexpr int both_halves = lane == 0 ? 0x50 : 0xFA;
        const __m256i sources = _mm256_blend_epi32(_mm256_permute4x64_epi64(digits, both_halves), constants.rest, 0xCC);
        return _mm256_shuffle_epi8(sources, load_control(control));
    }

    static void store_line(char* at, Integers line)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), line);
    }

    // Writes the 4 lines at out and returns their end.
    template <int angle_digits, typename Lines>
    [[gnu::always_inline]] static char* lay_out(char* out, const Lines& lines, const Constants& constants)
    {
        const auto* controls = reinterpret_cast<const char*>(line_controls[angle_digits - 1].data());
        const auto& offsets = control_offsets[lines.signs];
        const auto control = [&](std::size_t line) -> const LineControl& {
            return *reinterpret_cast<const LineControl*>(controls + offsets[line]);
        };
        const auto& starts = line_starts<angle_digits>[lines.signs];
        store_line(out + starts[0], line<0>(lines.even, constants, control(0)));
        store_line(out + starts[1], line<0>(lines.odd, constants, control(1)));
        store_line(out + starts[2], line<1>(lines.even, constants, control(2)));
        store_line(out + starts[3], line<1>(lines.odd, constants, control(3)));
        return end_of_lines<angle_digits>(out, 4, lines.signs);
    }
};

#include "sine_table_dump/vector_kernel.hpp"

} // namespace sine_table_dump::detail::avx2_lines

SINE_TABLE_UNTARGET_REGION

namespace sine_table_dump::detail {

const SegmentWriters avx2_writers = avx2_lines::segment_writers_of<avx2_lines::Avx2>();

} // namespace sine_table_dump::detail

#endif
