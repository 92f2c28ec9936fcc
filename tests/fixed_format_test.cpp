// format_fixed against snprintf("%f") on a few million chosen bit patterns:
// every exponent with both signs, the specials, and every exact rounding tie
// of the lower magnitudes with its neighbours. The exhaustive check covers all
// 2^32; this one runs with every build.

#include "patterns.hpp"
#include "printf_oracle.hpp"
#include "sine_table/fixed_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Formats into a buffer filled with a sentinel and checks that nothing past
// max_fixed_length was touched.
std::string actual_text(std::uint32_t bits)
{
    constexpr char sentinel = '\x7F';
    char buffer[sine_table::max_fixed_length + 16];
    std::memset(buffer, sentinel, sizeof buffer);
    const char* end = sine_table::format_fixed(buffer, std::bit_cast<float>(bits));
    for (std::size_t k = sine_table::max_fixed_length; k < sizeof buffer; ++k) {
        EXPECT_EQ(buffer[k], sentinel) << "wrote past max_fixed_length for 0x" << std::hex << bits;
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
    expect_all_match(every_exponent_and_sign());
}

TEST(FixedFormat, RoundingTiesAndTheirNeighbours)
{
    expect_all_match(rounding_ties_and_neighbours());
}

TEST(FixedFormat, EveryNaNPayloadShape)
{
    expect_all_match(nan_payload_shapes());
}

TEST(FixedFormat, SixDigitsOfEveryFraction)
{
    for (std::uint32_t n = 0; n < 1000000; ++n) {
        char actual[16];
        char expected[16];
        sine_table::detail::write_point_and_six_digits(actual, n);
        (void)std::snprintf(expected, sizeof expected, ".%06u", static_cast<unsigned>(n));
        ASSERT_EQ(std::string(actual, 7), expected) << n;
    }
}

TEST(FixedFormat, IntegerParts)
{
    const std::uint64_t cases[] = {0, 9, 10, 99, 100, 999, 1000, 4294967295ULL, 18446744073709551615ULL};
    for (const std::uint64_t whole : cases) {
        char actual[32];
        const char* end = whole < 1000 ? sine_table::detail::write_integer_part(actual, whole)
                                       : sine_table::detail::write_large_integer(actual, whole);
        EXPECT_EQ(std::string(static_cast<const char*>(actual), end), std::to_string(whole));
    }
}

} // namespace
