// Exact "%f" for binary32 values, without printf.
//
// printf("%f", (double)x) prints the exact value of x rounded to six decimals,
// ties to even. Below 2^32 in magnitude that is an exact computation in double
// precision and 64-bit integers; the rare larger values are integers, whose
// digits are worked out exactly on a few 64-bit limbs.
#ifndef SINE_TABLE_FIXED_FORMAT_HPP
#define SINE_TABLE_FIXED_FORMAT_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sine_table {

static_assert(FLT_EVAL_METHOD == 0, "float and double arithmetic must be evaluated in their own precision");

// The longest text format_fixed writes: a sign, the 39 integer digits of the
// largest finite binary32 value, the point and six decimals.
inline constexpr std::size_t max_fixed_length = 1 + 39 + 1 + 6;

namespace detail {

// The numbers below 1000 as text, each in four bytes that are copied whole:
// with leading zeros, for the decimals, and without, with their length, for
// the integer part (that of every sine and every angle is below 1000). At 4 KB
// each, both stay in the cache.
struct Digits {
    char text[3];
    unsigned char length;
};

inline constexpr auto make_digits(bool leading_zeros)
{
    std::array<Digits, 1000> numbers{};
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        const std::size_t length = leading_zeros ? 3 : n < 10 ? 1 : n < 100 ? 2 : 3;
        for (std::size_t k = 0, rest = n; k < length; ++k, rest /= 10) {
            numbers[n].text[length - 1 - k] = static_cast<char>('0' + rest % 10);
        }
        numbers[n].length = static_cast<unsigned char>(length);
    }
    return numbers;
}

inline constexpr auto padded_numbers = make_digits(true);
inline constexpr auto small_numbers = make_digits(false);

// ".dddddd" for n < 1,000,000, leading zeros kept. Writes 8 bytes.
inline char* write_point_and_six_digits(char* out, std::uint32_t n)
{
    out[0] = '.';
    std::memcpy(out + 1, &padded_numbers[n / 1000], sizeof(Digits));
    std::memcpy(out + 4, &padded_numbers[n % 1000], sizeof(Digits));
    return out + 7;
}

// Integer parts of 1000 and more. Sines and angles never have one, so this and
// format_large are marked cold: kept out of line, off the path the compiler
// lays out for the common case, whatever other flags change its inlining.
[[gnu::cold]] inline char* write_large_integer(char* out, std::uint64_t value)
{
    char digits[20];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::memcpy(out, &digits[first], sizeof digits - first);
    return out + (sizeof digits - first);
}

// Writes the 9 digits of n < 10^9, leading zeros kept, and 1 byte of scratch.
inline char* write_nine_digits(char* out, std::uint64_t n)
{
    std::memcpy(out, &padded_numbers[n / 1000000], sizeof(Digits));
    std::memcpy(out + 3, &padded_numbers[n / 1000 % 1000], sizeof(Digits));
    std::memcpy(out + 6, &padded_numbers[n % 1000], sizeof(Digits));
    return out + 9;
}

// Writes mantissa * 2^exponent for mantissa < 2^24 and 0 <= exponent <= 104:
// up to 39 digits, computed exactly in base-10^9 limbs (least significant
// first) by doubling up to 29 times per pass, which keeps every product of a
// limb below 2^60. May write 1 byte past the digits.
inline char* write_huge_integer(char* out, std::uint64_t mantissa, int exponent)
{
    constexpr std::uint64_t base = 1000000000;
    constexpr int max_doublings = 29;
    std::array<std::uint64_t, 5> limbs{mantissa};
    std::size_t count = 1;
    while (exponent > 0) {
        const int doublings = exponent < max_doublings ? exponent : max_doublings;
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t value = (limbs[k] << doublings) + carry;
            limbs[k] = value % base;
            carry = value / base;
        }
        if (carry != 0) {
            limbs[count++] = carry;
        }
        exponent -= doublings;
    }
    out = write_large_integer(out, limbs[count - 1]);
    for (std::size_t k = count - 1; k-- > 0;) {
        out = write_nine_digits(out, limbs[k]);
    }
    return out;
}

// Writes whole in decimal. May write 3 bytes past its digits.
inline char* write_integer_part(char* out, std::uint64_t whole)
{
    if (whole >= small_numbers.size()) {
        return write_large_integer(out, whole);
    }
    std::memcpy(out, &small_numbers[whole], sizeof(Digits));
    return out + small_numbers[whole].length;
}

// Values of at least 2^32 in magnitude, infinities and NaNs, with the sign
// glibc shows for all of them ("-nan" included).
[[gnu::cold]] inline char* format_large(char* out, std::uint32_t bits)
{
    if ((bits >> 31) != 0) {
        *out++ = '-';
    }
    const std::uint32_t biased_exponent = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased_exponent == 0xFF) {
        return std::copy_n(fraction == 0 ? "inf" : "nan", 3, out);
    }
    out = write_huge_integer(out, fraction | 0x800000, static_cast<int>(biased_exponent) - 150);
    return std::copy_n(".000000", 7, out);
}

} // namespace detail

// |x| in millionths, rounded as printf rounds, for |x| < 2^32. |x| * 10^6
// is exact in double precision: a 24-bit mantissa times 10^6 = 15625 * 2^6
// needs 38 bits of the 53. Below 2^52, adding 2^52 rounds it to an integer
// in the default rounding mode, to nearest with ties to even as printf
// rounds, and leaves that integer as the low 52 bits of the sum's encoding.
// (This is why the build must never allow -ffast-math, which would fold the
// addition away.)
constexpr std::uint64_t millionths(float magnitude)
{
    constexpr double two_to_the_52 = 4503599627370496.0;
    constexpr std::uint64_t low_52_bits = (std::uint64_t{1} << 52) - 1;
    return std::bit_cast<std::uint64_t>(static_cast<double>(magnitude) * 1e6 + two_to_the_52) & low_52_bits;
}

// Writes x as printf("%f", (double)x) does in the C locale and returns the end
// of the text: "-" whenever the sign bit is set (so -0.0 and tiny negative
// values print "-0.000000"), "inf", "-inf", "nan" and "-nan" for the specials.
// The caller provides max_fixed_length bytes at out, which may all be overwritten;
// no terminator is written.
inline char* format_fixed(char* out, float x)
{
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t magnitude_bits = bits & 0x7FFFFFFF;
    constexpr std::uint32_t two_to_the_32 = 0x4F800000;
    if (magnitude_bits >= two_to_the_32) {
        return detail::format_large(out, bits);
    }
    *out = '-';
    out += (bits >> 31) != 0 ? 1 : 0;

    const std::uint64_t micros = millionths(std::bit_cast<float>(magnitude_bits));

    const std::uint64_t whole = micros / 1000000;
    out = detail::write_integer_part(out, whole);
    return detail::write_point_and_six_digits(out, static_cast<std::uint32_t>(micros - whole * 1000000));
}

} // namespace sine_table

#endif
