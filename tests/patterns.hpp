// The binary32 bit patterns that the formatters' unit tests put through each
// formatter: every exponent with both signs, every exact rounding tie of the
// lower magnitudes with its neighbours, and NaN payloads of every shape.
#ifndef SINE_TABLE_TESTS_PATTERNS_HPP
#define SINE_TABLE_TESTS_PATTERNS_HPP

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

inline std::uint32_t pattern(std::uint32_t sign, std::uint32_t biased_exponent, std::uint32_t fraction)
{
    return (sign << 31) | (biased_exponent << 23) | fraction;
}

inline std::vector<std::uint32_t> every_exponent_and_sign()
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
    return patterns;
}

// x * 10^6 is an exact tie (n + 1/2) only for x = t / 128 with t odd, which
// is a binary32 value for t < 2^24. Each tie and the patterns either side.
inline std::vector<std::uint32_t> rounding_ties_and_neighbours()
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
    return patterns;
}

inline std::vector<std::uint32_t> nan_payload_shapes()
{
    std::vector<std::uint32_t> patterns;
    for (std::uint32_t fraction = 1; fraction < 0x800000; fraction += 997) {
        patterns.push_back(pattern(0, 0xFF, fraction));
        patterns.push_back(pattern(1, 0xFF, fraction));
    }
    patterns.push_back(pattern(0, 0xFF, 0x7FFFFF));
    patterns.push_back(pattern(1, 0xFF, 0x7FFFFF));
    return patterns;
}

#endif
