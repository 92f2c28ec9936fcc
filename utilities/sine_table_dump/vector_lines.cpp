// The dump's lines several at a time: 4 with AVX2, 8 with AVX-512, for
// entries whose text has one integer digit, every finite x with |x| < 10 but
// for the few that round up to 10.000000 (a batch with anything else goes to
// the scalar formatter whole). The text is that of printf's "%f", as in
// fixed_format.hpp, and so is the arithmetic, in vector lanes:
//
// 1. Millionths. |x| as a double times 10^6 is exact (24 bits of mantissa
//    times 15625 * 2^6), and adding 2^52 rounds it to an integer, to nearest
//    with ties to even as printf rounds, left in the low 52 bits. The sum is
//    below 2^52 + 10^7 exactly when the text has one integer digit; NaNs and
//    infinities fail that comparison too. The angle of line j of a segment is
//    angle + j * step, exact (see the runs in sweep.hpp), and its millionths
//    are had the same way; a segment's angles share their hundreds digit,
//    whose 10^8 millionths are taken off, leaving less than 10^8.
// 2. Digits. n < 10^8 becomes its 8 decimal digits, most significant first,
//    one byte each, by multiplying by reciprocals and shifting: n / 10^4 is
//    (n * 109951163) >> 40 for n < 10^8, with n % 10^4 beside it in the
//    upper half of the 64-bit lane; each of those is split the same way in
//    16-bit lanes into x / 100 = (x * 5243) >> 19 (for x < 43699) and the
//    rest, and each of those into y / 10 = (y * 6554) >> 16 (for y < 100)
//    and the rest. Each quotient is exact in its range; adding '0' to every
//    byte makes the text.
// 3. Layout. A line is "sin(" angle ") = " [-] digit "." 6 digits "\n",
//    24 + (the angle's integer digits) + (the sign) bytes, at most 28. Each
//    128-bit lane, one line, gathers that line's digits and the constant
//    characters (the hundreds digit among them) in 16 bytes, and a byte
//    shuffle (the same for every line of a segment) lays down the first 16
//    bytes of the line; a second shuffle, chosen by the sign, the rest. Lines
//    are stored 32 bytes each, one after the other, each at the end of the
//    one before: the bytes beyond a line's end are overwritten by the next
//    line, or lie in the caller's slack.
//
// Every lane runs the same instructions, so a pattern's text cannot depend
// on its lane but through the layout, which the exhaustive check covers by
// putting every pattern in every lane.

#include "vector_lines.hpp"

#include <array>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

namespace sine_table_dump::detail {

namespace {

#define AVX2 [[gnu::target("avx2")]]
#define AVX512 [[gnu::target("avx2,avx512f,avx512bw")]]

constexpr double two_to_the_52 = 4503599627370496.0;
constexpr std::uint64_t low_52_bits = (std::uint64_t{1} << 52) - 1;
// The sum of 2^52 and the millionths of every entry in range is below this.
constexpr double in_range = two_to_the_52 + 1e7;

// A constant in every lane of a 512-bit register, in memory, where the
// vector instructions read it (the 256-bit code its first half): built in a
// register each time, the constants would crowd out the working values.
template <typename Lane>
struct alignas(64) Splat {
    std::array<Lane, 64 / sizeof(Lane)> lanes;
};

template <typename Lane>
constexpr Splat<Lane> splat(Lane value)
{
    Splat<Lane> result{};
    result.lanes.fill(value);
    return result;
}

constexpr auto by_10000_shifted = splat<std::uint64_t>(109951163);
constexpr auto ten_thousand = splat<std::uint64_t>(10000);
constexpr auto by_100_shifted = splat<std::uint16_t>(5243);
constexpr auto by_10_shifted = splat<std::uint16_t>(6554);
constexpr auto zero_digit = splat<std::uint8_t>('0');
constexpr auto million = splat<double>(1e6);
constexpr auto two_to_the_52s = splat<double>(two_to_the_52);
constexpr auto low_52 = splat<std::uint64_t>(low_52_bits);
constexpr auto in_ranges = splat<double>(in_range);
constexpr auto magnitude_bits = splat<std::uint32_t>(0x7FFFFFFF);
// The constant characters of an entry's lane (see below): ".\n-= ".
constexpr auto entry_constants = splat<std::uint64_t>(0x0000'0020'3D2D'0A2E);

// The bytes of each line's 16-byte lane before the shuffles. For the angle:
// 0-7 the digits of its millionths below its hundreds (tens, units and six
// decimals), 8 its hundreds digit (or '=' for an angle below 100), then
// "sin(.) "; for the entry: 0-7 the digits of its millionths, '0', the
// integer digit and six decimals, then ".\n-= ".
constexpr std::uint64_t angle_constants = 0x2029'2E28'6E69'7300; // "?sin(.) "

using Control = std::array<std::int8_t, 16>;

// The first 16 bytes of a line, "sin(" angle ") " with as much of " = " as
// fits, by the angle's integer digits.
constexpr std::array<Control, 3> angle_controls = {{
    {9, 10, 11, 12, 1, 13, 2, 3, 4, 5, 6, 7, 14, 15, 8, 15}, // sin(u.dddddd) =
    {9, 10, 11, 12, 0, 1, 13, 2, 3, 4, 5, 6, 7, 14, 15, 8},  // sin(tu.dddddd) =
    {9, 10, 11, 12, 8, 0, 1, 13, 2, 3, 4, 5, 6, 7, 14, 15},  // sin(htu.dddddd)
}};

// The rest of the line, by the angle's integer digits, for a positive and a
// negative sign; -1 bytes are 0 and lie beyond the line.
constexpr std::array<std::array<Control, 2>, 3> entry_controls = {{
    {{{1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1, -1, -1},   // d.dddddd\n
      {10, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1, -1}}}, // -d.dddddd\n
    {{{12, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1, -1},   // " d.dddddd\n"
      {12, 10, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1}}}, // " -d.dddddd\n"
    {{{11, 12, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1},   // "= d.dddddd\n"
      {11, 12, 10, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1}}}, // "= -d.dddddd\n"
}};

// What the lines of a segment share: the angle's constant characters, its
// hundreds in millionths, and the three shuffles.
struct SegmentConstants {
    std::uint64_t angle_rest;
    std::uint64_t hundreds_millionths;
    const Control* angle_control;
    const Control* positive_control;
    const Control* negative_control;
};

SegmentConstants segment_constants(const Segment& segment, int angle_digits)
{
    const auto hundreds = static_cast<std::uint64_t>(segment.hundreds);
    const std::uint64_t first = angle_digits == 3 ? '0' + hundreds : '=';
    return {angle_constants | first, hundreds * 100000000, &angle_controls[angle_digits - 1],
            &entry_controls[angle_digits - 1][0], &entry_controls[angle_digits - 1][1]};
}

// Lines first to first + count - 1 of a segment, one at a time.
char* write_lines_one_by_one(char* out, const Segment& segment, std::size_t first, std::size_t count)
{
    for (std::size_t j = first; j < first + count; ++j) {
        const double angle = segment.angle + static_cast<double>(j) * segment.step;
        out = write_line(out, static_cast<float>(angle), segment.entries[j]);
    }
    return out;
}

// A segment's lines, batch at a time by write_batches (which stops at the
// end or at a batch it cannot write) and one at a time for the others.
template <std::size_t batch>
char* write_segment(char* out, const Segment& segment,
                    std::size_t (*write_batches)(char*&, const Segment&, std::size_t))
{
    std::size_t j = 0;
    while (j + batch <= segment.count) {
        j = write_batches(out, segment, j);
        if (j + batch <= segment.count) {
            out = write_lines_one_by_one(out, segment, j, batch);
            j += batch;
        }
    }
    return write_lines_one_by_one(out, segment, j, segment.count - j);
}

// ---- AVX2: 4 lines in 4 64-bit lanes, laid down 2 to a register.

template <typename Lane>
AVX2 __m256i load256(const Splat<Lane>& constant)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(constant.lanes.data()));
}

AVX2 __m256d load256d(const Splat<double>& constant)
{
    return _mm256_load_pd(constant.lanes.data());
}

AVX2 __m256i broadcast256(const Control& control)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(control.data())));
}

// The multipliers by 100 and 10 of the digits, in 16-bit lanes. The compiler
// would turn a multiplication by a known constant into a chain of shifts and
// adds, five instructions for one here: an empty asm hides their values.
struct Multipliers256 {
    __m256i hundred;
    __m256i ten;
};

AVX2 Multipliers256 multipliers_256()
{
    Multipliers256 multipliers{_mm256_set1_epi16(100), _mm256_set1_epi16(10)};
    asm("" : "+x"(multipliers.hundred), "+x"(multipliers.ten));
    return multipliers;
}

// The 8 decimal digits of each lane's n < 10^8 as text, most significant
// first.
AVX2 __m256i digits(__m256i n, const Multipliers256& multipliers)
{
    const __m256i high = _mm256_srli_epi64(_mm256_mul_epu32(n, load256(by_10000_shifted)), 40);
    const __m256i low = _mm256_sub_epi64(n, _mm256_mul_epu32(high, load256(ten_thousand)));
    const __m256i fours = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(fours, load256(by_100_shifted)), 3);
    const __m256i twos = _mm256_or_si256(
        hundreds, _mm256_slli_epi32(_mm256_sub_epi16(fours, _mm256_mullo_epi16(hundreds, multipliers.hundred)), 16));
    const __m256i tens = _mm256_mulhi_epu16(twos, load256(by_10_shifted));
    const __m256i ones = _mm256_sub_epi16(twos, _mm256_mullo_epi16(tens, multipliers.ten));
    return _mm256_add_epi8(_mm256_or_si256(tens, _mm256_slli_epi16(ones, 8)), load256(zero_digit));
}

// The millionths of each lane of x, rounded as printf rounds, plus 2^52.
AVX2 __m256d millionths(__m256d x)
{
    return _mm256_add_pd(_mm256_mul_pd(x, load256d(million)), load256d(two_to_the_52s));
}

AVX2 __m256i low_bits(__m256d sum)
{
    return _mm256_and_si256(_mm256_castpd_si256(sum), load256(low_52));
}

// The constants of a segment in registers.
struct Constants256 {
    Multipliers256 multipliers;
    __m256i angle_rest;
    __m256i hundreds;
    __m256i angle_control;
    __m256i positive_control;
    __m256i negative_control;
};

AVX2 Constants256 constants_256(const SegmentConstants& constants)
{
    return {multipliers_256(),
            _mm256_set1_epi64x(static_cast<long long>(constants.angle_rest)),
            _mm256_set1_epi64x(static_cast<long long>(constants.hundreds_millionths)),
            broadcast256(*constants.angle_control),
            broadcast256(*constants.positive_control),
            broadcast256(*constants.negative_control)};
}

// Writes the 4 lines of angles (doubles) and entries at out and returns their
// end, or returns nullptr, writing nothing, if an entry is out of range.
template <int angle_digits>
AVX2 char* write_4(char* out, __m256d angles, const float* entries, const Constants256& constants)
{
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    const __m128 magnitudes = _mm_castsi128_ps(_mm_and_si128(bits, _mm256_castsi256_si128(load256(magnitude_bits))));
    const __m256d entry_sums = millionths(_mm256_cvtps_pd(magnitudes));
    if (_mm256_movemask_pd(_mm256_cmp_pd(entry_sums, load256d(in_ranges), _CMP_LT_OQ)) != 0xF) {
        return nullptr;
    }
    const __m256i entry_text = digits(low_bits(entry_sums), constants.multipliers);
    const __m256i angle_text =
        digits(_mm256_sub_epi64(low_bits(millionths(angles)), constants.hundreds), constants.multipliers);

    // Lines 0 and 2 in one register, 1 and 3 in the other, a lane each.
    const __m256i head_02 =
        _mm256_shuffle_epi8(_mm256_unpacklo_epi64(angle_text, constants.angle_rest), constants.angle_control);
    const __m256i head_13 =
        _mm256_shuffle_epi8(_mm256_unpackhi_epi64(angle_text, constants.angle_rest), constants.angle_control);
    const __m256i negative = _mm256_cvtepi32_epi64(_mm_srai_epi32(bits, 31));
    const __m256i control_02 = _mm256_blendv_epi8(constants.positive_control, constants.negative_control,
                                                  _mm256_unpacklo_epi64(negative, negative));
    const __m256i control_13 = _mm256_blendv_epi8(constants.positive_control, constants.negative_control,
                                                  _mm256_unpackhi_epi64(negative, negative));
    const __m256i entry_rest = load256(entry_constants);
    const __m256i tail_02 = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(entry_text, entry_rest), control_02);
    const __m256i tail_13 = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(entry_text, entry_rest), control_13);

    // Each line's two halves, stored 16 bytes each: no shuffle, just stores.
    const auto signs = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(bits)));
    const __m128i halves[4][2] = {{_mm256_castsi256_si128(head_02), _mm256_castsi256_si128(tail_02)},
                                  {_mm256_castsi256_si128(head_13), _mm256_castsi256_si128(tail_13)},
                                  {_mm256_extracti128_si256(head_02, 1), _mm256_extracti128_si256(tail_02, 1)},
                                  {_mm256_extracti128_si256(head_13, 1), _mm256_extracti128_si256(tail_13, 1)}};
    for (std::size_t j = 0; j < 4; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), halves[j][0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), halves[j][1]);
        out += 24 + angle_digits + ((signs >> j) & 1);
    }
    return out;
}

// Writes the segment's lines from line j on, 4 at a time, until fewer than 4
// are left or a batch has an entry out of range; returns where it stopped.
// Nothing in the loop is called, so that the constants stay in registers, and
// the segment is copied, since the stores could change it for all the
// compiler knows.
template <int angle_digits>
AVX2 std::size_t write_batches_avx2(char*& out_ref, const Segment& segment, std::size_t j)
{
    constexpr std::size_t batch = 4;
    const Constants256 constants = constants_256(segment_constants(segment, angle_digits));
    const __m256d base = _mm256_set1_pd(segment.angle);
    const __m256d step = _mm256_set1_pd(segment.step);
    const float* const entries = segment.entries;
    const std::size_t count = segment.count;
    __m256d lane = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(j)), _mm256_set_pd(3, 2, 1, 0));
    char* out = out_ref;
    for (; j + batch <= count; j += batch) {
        char* end = write_4<angle_digits>(out, _mm256_add_pd(base, _mm256_mul_pd(lane, step)), entries + j, constants);
        if (end == nullptr) {
            break;
        }
        out = end;
        lane = _mm256_add_pd(lane, _mm256_set1_pd(batch));
    }
    out_ref = out;
    return j;
}

template <int angle_digits>
AVX2 char* write_segment_avx2(char* out, const Segment& segment)
{
    return write_segment<4>(out, segment, write_batches_avx2<angle_digits>);
}

// ---- AVX-512: 8 lines in 8 64-bit lanes, laid down 4 to a register.

// GCC 12's AVX-512 intrinsics start from _mm512_undefined_*, which it then
// warns is or may be used uninitialized (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

template <typename Lane>
AVX512 __m512i load512(const Splat<Lane>& constant)
{
    return _mm512_load_si512(constant.lanes.data());
}

AVX512 __m512d load512d(const Splat<double>& constant)
{
    return _mm512_load_pd(constant.lanes.data());
}

AVX512 __m512i broadcast512(const Control& control)
{
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(control.data())));
}

struct Multipliers512 {
    __m512i hundred;
    __m512i ten;
};

AVX512 Multipliers512 multipliers_512()
{
    Multipliers512 multipliers{_mm512_set1_epi16(100), _mm512_set1_epi16(10)};
    asm("" : "+v"(multipliers.hundred), "+v"(multipliers.ten));
    return multipliers;
}

AVX512 __m512i digits(__m512i n, const Multipliers512& multipliers)
{
    const __m512i high = _mm512_srli_epi64(_mm512_mul_epu32(n, load512(by_10000_shifted)), 40);
    const __m512i low = _mm512_sub_epi64(n, _mm512_mul_epu32(high, load512(ten_thousand)));
    const __m512i fours = _mm512_or_si512(high, _mm512_slli_epi64(low, 32));
    const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(fours, load512(by_100_shifted)), 3);
    const __m512i twos = _mm512_or_si512(
        hundreds, _mm512_slli_epi32(_mm512_sub_epi16(fours, _mm512_mullo_epi16(hundreds, multipliers.hundred)), 16));
    const __m512i tens = _mm512_mulhi_epu16(twos, load512(by_10_shifted));
    const __m512i ones = _mm512_sub_epi16(twos, _mm512_mullo_epi16(tens, multipliers.ten));
    return _mm512_add_epi8(_mm512_or_si512(tens, _mm512_slli_epi16(ones, 8)), load512(zero_digit));
}

AVX512 __m512d millionths(__m512d x)
{
    return _mm512_add_pd(_mm512_mul_pd(x, load512d(million)), load512d(two_to_the_52s));
}

AVX512 __m512i low_bits(__m512d sum)
{
    return _mm512_and_si512(_mm512_castpd_si512(sum), load512(low_52));
}

struct Constants512 {
    Multipliers512 multipliers;
    __m512i angle_rest;
    __m512i hundreds;
    __m512i angle_control;
    __m512i positive_control;
    __m512i negative_control;
};

AVX512 Constants512 constants_512(const SegmentConstants& constants)
{
    return {multipliers_512(),
            _mm512_set1_epi64(static_cast<long long>(constants.angle_rest)),
            _mm512_set1_epi64(static_cast<long long>(constants.hundreds_millionths)),
            broadcast512(*constants.angle_control),
            broadcast512(*constants.positive_control),
            broadcast512(*constants.negative_control)};
}

// As write_4, for 8 lines.
template <int angle_digits>
AVX512 char* write_8(char* out, __m512d angles, const float* entries, const Constants512& constants)
{
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries));
    const __m256 magnitudes = _mm256_castsi256_ps(_mm256_and_si256(bits, load256(magnitude_bits)));
    const __m512d entry_sums = millionths(_mm512_cvtps_pd(magnitudes));
    if (_mm512_cmp_pd_mask(entry_sums, load512d(in_ranges), _CMP_LT_OQ) != 0xFF) {
        return nullptr;
    }
    const __m512i entry_text = digits(low_bits(entry_sums), constants.multipliers);
    const __m512i angle_text =
        digits(_mm512_sub_epi64(low_bits(millionths(angles)), constants.hundreds), constants.multipliers);

    // Lines 0, 2, 4 and 6 in one register, the odd lines in the other.
    const __m512i head_even =
        _mm512_shuffle_epi8(_mm512_unpacklo_epi64(angle_text, constants.angle_rest), constants.angle_control);
    const __m512i head_odd =
        _mm512_shuffle_epi8(_mm512_unpackhi_epi64(angle_text, constants.angle_rest), constants.angle_control);
    // The signs of the even lines, bits 0, 2, 4 and 6, as the masks of both
    // 64-bit halves of their lanes; the odd lines' likewise.
    const auto signs = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(bits)));
    const auto even = static_cast<__mmask8>((signs & 0x55) | ((signs & 0x55) << 1));
    const auto odd = static_cast<__mmask8>((signs & 0xAA) | ((signs & 0xAA) >> 1));
    const __m512i control_even = _mm512_mask_blend_epi64(even, constants.positive_control, constants.negative_control);
    const __m512i control_odd = _mm512_mask_blend_epi64(odd, constants.positive_control, constants.negative_control);
    const __m512i entry_rest = load512(entry_constants);
    const __m512i tail_even = _mm512_shuffle_epi8(_mm512_unpacklo_epi64(entry_text, entry_rest), control_even);
    const __m512i tail_odd = _mm512_shuffle_epi8(_mm512_unpackhi_epi64(entry_text, entry_rest), control_odd);

    const __m512i first_pairs = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i second_pairs = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    const __m512i pairs[4] = {_mm512_permutex2var_epi64(head_even, first_pairs, tail_even),
                              _mm512_permutex2var_epi64(head_odd, first_pairs, tail_odd),
                              _mm512_permutex2var_epi64(head_even, second_pairs, tail_even),
                              _mm512_permutex2var_epi64(head_odd, second_pairs, tail_odd)};
    const __m256i lines[8] = {_mm512_castsi512_si256(pairs[0]),       _mm512_castsi512_si256(pairs[1]),
                              _mm512_extracti64x4_epi64(pairs[0], 1), _mm512_extracti64x4_epi64(pairs[1], 1),
                              _mm512_castsi512_si256(pairs[2]),       _mm512_castsi512_si256(pairs[3]),
                              _mm512_extracti64x4_epi64(pairs[2], 1), _mm512_extracti64x4_epi64(pairs[3], 1)};
    for (std::size_t j = 0; j < 8; ++j) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), lines[j]);
        out += 24 + angle_digits + ((signs >> j) & 1);
    }
    return out;
}

template <int angle_digits>
AVX512 std::size_t write_batches_avx512(char*& out_ref, const Segment& segment, std::size_t j)
{
    constexpr std::size_t batch = 8;
    const Constants512 constants = constants_512(segment_constants(segment, angle_digits));
    const __m512d base = _mm512_set1_pd(segment.angle);
    const __m512d step = _mm512_set1_pd(segment.step);
    const float* const entries = segment.entries;
    const std::size_t count = segment.count;
    __m512d lane = _mm512_add_pd(_mm512_set1_pd(static_cast<double>(j)), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0));
    char* out = out_ref;
    for (; j + batch <= count; j += batch) {
        char* end = write_8<angle_digits>(out, _mm512_add_pd(base, _mm512_mul_pd(lane, step)), entries + j, constants);
        if (end == nullptr) {
            break;
        }
        out = end;
        lane = _mm512_add_pd(lane, _mm512_set1_pd(batch));
    }
    out_ref = out;
    return j;
}

template <int angle_digits>
AVX512 char* write_segment_avx512(char* out, const Segment& segment)
{
    return write_segment<8>(out, segment, write_batches_avx512<angle_digits>);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

const SegmentWriters avx2_writers = {{write_segment_avx2<1>, write_segment_avx2<2>, write_segment_avx2<3>}};
const SegmentWriters avx512_writers = {{write_segment_avx512<1>, write_segment_avx512<2>, write_segment_avx512<3>}};

} // namespace sine_table_dump::detail

#endif
