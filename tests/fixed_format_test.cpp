// format_fixed against snprintf("%f") on a few million chosen bit patterns:
// every exponent with both signs, the specials, and every exact rounding tie
// of the lower magnitudes with its neighbours. The exhaustive check covers all
// 2^32; this one runs with every build.

#include "fixed_format.hpp"
#include "printf_oracle.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Formats into a buffer filled with a sentinel and checks that nothing past
// max_length was touched.
std::string actual_text(std::uint32_t bits)
{
    constexpr char sentinel = '\x7F';
    char buffer[fixed_format::max_length + 16];
    std::memset(buffer, sentinel, sizeof buffer);
    const char* end = fixed_format::format_fixed(buffer, std::bit_cast<float>(bits));
    for (std::size_t k = fixed_format::max_length; k < sizeof buffer; ++k) {
        EXPECT_EQ(buffer[k], sentinel) << "wrote past max_length for 0x" << std::hex << bits;
    }
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

// Compares every pattern, stopping the report after a few differences.
void expect_all_match(const std::vector<std::uint32_t>& patterns)
{
    int reported = 0;
    for (const std::uint32_t bits : patterns) {
        const std::string expected = printf_fixed(bits);
        const std::string actual = actual_text(bits);
        if (actual != expected && reported++ < 10) {
            ADD_FAILURE() << "0x" << std::hex << bits << ": expected \"" << expected << "\", got \"" << actual << "\"";
        }
    }
    EXPECT_EQ(reported, 0);
}

std::uint32_t pattern(std::uint32_t sign, std::uint32_t biased_exponent, std::uint32_t fraction)
{
    return (sign << 31) | (biased_exponent << 23) | fraction;
}

TEST(FixedFormat, NamedValues)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0F, "0.000000"},
        {-0.0F, "-0.000000"},
        {1.0F, "1.000000"},
        {-0.5F, "-0.500000"},
        {0.0078125F, "0.007812"}, // a tie, rounded down to even
        {0.0234375F, "0.023438"}, // a tie, rounded up to even
        {-0.0078125F, "-0.007812"},
        {1e-9F, "0.000000"},
        {-1e-9F, "-0.000000"},
        {0.99999994F, "1.000000"}, // rounding carries into the integer part
        {359.999298F, "359.999298"},
        {4294967040.0F, "4294967040.000000"}, // the largest value below 2^32
        {4294967296.0F, "4294967296.000000"},
        {3.40282347e38F, "340282346638528859811704183484516925440.000000"},
        {std::bit_cast<float>(0x7F800000U), "inf"},
        {std::bit_cast<float>(0xFF800000U), "-inf"},
        {std::bit_cast<float>(0x7FC00000U), "nan"},
        {std::bit_cast<float>(0xFFC00000U), "-nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actual_text(std::bit_cast<std::uint32_t>(c.value)), c.text);
    }
}

TEST(FixedFormat, EveryExponentAndSign)
{
    std::mt19937 random(20261218);
    std::vector<std::uint32_t> patterns;
    for (std::uint32_t sign = 0; sign < 2; ++sign) {
        for (std::uint32_t exponent = 0; exponent < 256; ++exponent) {
            for (const std::uint32_t fraction : {0U, 1U, 2U, 3U, 0x400000U, 0x7FFFFEU, 0x7FFFFFU}) {
                patterns.push_back(pattern(sign, exponent, fraction));
            }
            for (int k = 0; k < 4000; ++k) {
                patterns.push_back(pattern(sign, exponent, random() & 0x7FFFFF));
            }
        }
    }
    expect_all_match(patterns);
}

// x * 10^6 is an exact tie (n + 1/2) only for x = t / 128 with t odd, which
// is a binary32 value for t < 2^24. Each tie and the patterns either side.
TEST(FixedFormat, RoundingTiesAndTheirNeighbours)
{
    std::mt19937 random(7);
    std::vector<std::uint32_t> patterns;
    auto add_tie = [&](std::uint32_t t) {
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(t) / 128.0F);
        for (const std::uint32_t sign : {0U, 0x80000000U}) {
            patterns.push_back((bits - 1) | sign);
            patterns.push_back(bits | sign);
            patterns.push_back((bits + 1) | sign);
        }
    };
    for (std::uint32_t t = 1; t < (1U << 18); t += 2) {
        add_tie(t);
    }
    for (int k = 0; k < 200000; ++k) {
        add_tie((random() & 0xFFFFFF) | 1);
    }
    expect_all_match(patterns);
}

TEST(FixedFormat, EveryNaNPayloadShape)
{
    std::vector<std::uint32_t> patterns;
    for (std::uint32_t fraction = 1; fraction < 0x800000; fraction += 997) {
        patterns.push_back(pattern(0, 0xFF, fraction));
        patterns.push_back(pattern(1, 0xFF, fraction));
    }
    patterns.push_back(pattern(0, 0xFF, 0x7FFFFF));
    patterns.push_back(pattern(1, 0xFF, 0x7FFFFF));
    expect_all_match(patterns);
}

TEST(FixedFormat, SixDigitsOfEveryFraction)
{
    for (std::uint32_t n = 0; n < 1000000; ++n) {
        char actual[16];
        char expected[16];
        fixed_format::detail::write_point_and_six_digits(actual, n);
        (void)std::snprintf(expected, sizeof expected, ".%06u", static_cast<unsigned>(n));
        ASSERT_EQ(std::string(actual, 7), expected) << n;
    }
}

TEST(FixedFormat, IntegerParts)
{
    const std::uint64_t cases[] = {0, 9, 10, 99, 100, 999, 1000, 4294967295ULL, 18446744073709551615ULL};
    for (const std::uint64_t whole : cases) {
        char actual[32];
        const char* end = whole < 1000 ? fixed_format::detail::write_integer_part(actual, whole)
                                       : fixed_format::detail::write_large_integer(actual, whole);
        EXPECT_EQ(std::string(static_cast<const char*>(actual), end), std::to_string(whole));
    }
}

} // namespace
