// The AVX-512 line writer: the kernel of vector_kernel.hpp over 8 lines, as
// with AVX2, each line in a 256-bit half. Compiled for AVX-512 (F and BW),
// AVX2 and FMA, and run only where the CPU has them.

#include "sine_table_dump/vector_lines.hpp"

#if SINE_TABLE_DUMP_AVX512_LINES
#include "sine_table/cpu.hpp"
#include "sine_table_dump/vector_constants.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <immintrin.h>

SINE_TABLE_TARGET_REGION("avx2,fma,avx512f,avx512bw")

namespace sine_table_dump::detail::avx512_lines {

constexpr std::size_t register_bytes = 64;
#include "sine_table_dump/lane_operations.hpp"

// From here to the end of the region, the code that takes AVX-512
// intrinsics (the shared operations take none): GCC 12's start from
// _mm512_undefined_*, which it then warns is or may be used uninitialized
// (GCC bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// As for AVX2.
struct Avx512 : LaneOperations {
    // As for AVX2, but the ors of three in one ternary-logic instruction.
    static Integers mul32(Integers a, Integers b)
    {
        return _mm512_mul_epu32(a, b);
    }
    static Integers or3(Integers a, Integers b, Integers c)
    {
        constexpr int a_or_b_or_c = 0xFE;
        return _mm512_ternarylogic_epi32(a, b, c, a_or_b_or_c);
    }
    static Integers mulhi16(Integers a, Integers b)
    {
        return _mm512_mulhi_epu16(a, b);
    }

    // The compare gives a mask register.
    static bool all_below(Doubles a, Doubles limit)
    {
        return _mm512_cmp_pd_mask(a, limit, _CMP_LT_OQ) == 0xFF;
    }
    static Doubles fmadd(Doubles a, Doubles b, Doubles c)
    {
        return _mm512_fmadd_pd(a, b, c);
    }

    static Doubles magnitudes(Bits bits)
    {
        const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(magnitude_bits.lanes.data()));
        return _mm512_cvtps_pd(_mm256_castsi256_ps(_mm256_and_si256(bits, mask)));
    }
    static unsigned signs(Bits bits)
    {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(bits)));
    }

    // The constants of a segment in registers: the line layouts for a
    // positive and a negative entry in each 256-bit half, the constant
    // characters of the angle and the entry in the first two 64-bit lanes of
    // rest.
    struct Constants {
        Multipliers multipliers;
        Integers positive_control;
        Integers negative_control;
        Integers rest;
        Integers hundreds;
        Doubles first;
        Doubles step;
    };

    static Integers broadcast(const LineControl& control)
    {
        return _mm512_broadcast_i64x4(_mm256_load_si256(reinterpret_cast<const __m256i*>(control.bytes.data())));
    }

    template <int angle_digits>
    static Constants constants(const SegmentConstants& constants)
    {
        return {multipliers(),
                broadcast(line_controls[angle_digits - 1][0]),
                broadcast(line_controls[angle_digits - 1][1]),
                _mm512_set_epi64(0, 0, 0, 0, 0, 0, static_cast<long long>(entry_constants),
                                 static_cast<long long>(constants.angle_rest)),
                _mm512_set1_epi64(static_cast<long long>(constants.hundreds_millionths)),
                _mm512_set1_pd(constants.first_millionths),
                _mm512_set1_pd(constants.step_millionths)};
    }

    // Two lines, one in each 256-bit half, from the 128-bit lanes of digits
    // that the indexes pick, beside the constants, by the layouts for their
    // signs (negative: the mask of the halves that take the negative one, in
    // its low byte).
    static Integers line_pair(Integers digits, Integers indexes, std::uint32_t negative, const Constants& constants)
    {
        const __m512i control = _mm512_mask_blend_epi64(static_cast<__mmask8>(negative), constants.positive_control,
                                                        constants.negative_control);
        return _mm512_shuffle_epi8(_mm512_permutex2var_epi64(digits, indexes, constants.rest), control);
    }

    // The line in the low or the high 256-bit half of lines, stored at at.
    static void store_low(char* at, Integers lines)
    {
        _mm512_mask_storeu_epi64(at, 0x0F, lines);
    }
    static void store_high(char* at, Integers lines)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_extracti64x4_epi64(lines, 1));
    }

    // Writes the 8 lines at out and returns their end.
    template <int angle_digits, typename Lines>
    [[gnu::always_inline]] static char* lay_out(char* out, const Lines& lines, const Constants& constants)
    {
        // Each line's angle digits, the angle's constants, its entry digits
        // and the entry's constants, in the 64-bit lanes of its half.
        const __m512i first_lanes = _mm512_set_epi64(9, 3, 8, 2, 9, 1, 8, 0);
        const __m512i second_lanes = _mm512_set_epi64(9, 7, 8, 6, 9, 5, 8, 4);
        const std::uint32_t negative = negative_halves[lines.signs];
        const __m512i lines_02 = line_pair(lines.even, first_lanes, negative, constants);
        const __m512i lines_46 = line_pair(lines.even, second_lanes, negative >> 8, constants);
        const __m512i lines_13 = line_pair(lines.odd, first_lanes, negative >> 16, constants);
        const __m512i lines_57 = line_pair(lines.odd, second_lanes, negative >> 24, constants);

        const auto& starts = line_starts<angle_digits>[lines.signs];
        store_low(out + starts[0], lines_02);
        store_low(out + starts[1], lines_13);
        store_high(out + starts[2], lines_02);
        store_high(out + starts[3], lines_13);
        store_low(out + starts[4], lines_46);
        store_low(out + starts[5], lines_57);
        store_high(out + starts[6], lines_46);
        store_high(out + starts[7], lines_57);
        return end_of_lines<angle_digits>(out, 8, lines.signs);
    }
};

#include "sine_table_dump/vector_kernel.hpp"

} // namespace sine_table_dump::detail::avx512_lines

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
SINE_TABLE_UNTARGET_REGION

namespace sine_table_dump::detail {

const SegmentWriters avx512_writers = avx512_lines::segment_writers_of<avx512_lines::Avx512>();

} // namespace sine_table_dump::detail

#endif
