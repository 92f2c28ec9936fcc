#include "sine_table/formats.hpp"

#include <algorithm>

namespace sine_table {

namespace {

// v as binary16 bits, where it is one.
std::optional<std::uint64_t> binary16_bits(double value)
{
    const std::uint64_t sign = std::signbit(value) ? 0x8000 : 0;
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        return sign;
    }
    // Subnormal below 2^-14, in steps of 2^-24; else 11 bits of significand.
    int exponent = std::ilogb(magnitude);
    if (exponent > 15) {
        return std::nullopt;
    }
    exponent = std::max(exponent, -14);
    const double steps = std::ldexp(magnitude, 10 - exponent);
    if (steps != std::nearbyint(steps) || steps >= 2048) {
        return std::nullopt;
    }
    const auto significand = static_cast<std::uint64_t>(steps);
    if (significand < 1024) {
        return sign | significand;
    }
    return sign | static_cast<std::uint64_t>(exponent + 15) << 10 | (significand - 1024);
}

} // namespace

std::optional<std::uint64_t> bits_of_value(Encoding encoding, double value)
{
    const Format& format = format_of(encoding);
    if (format.integer) {
        if (value != std::nearbyint(value) || value < format.least || value > format.most) {
            return std::nullopt;
        }
        const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        return format.bytes == 8 ? bits : bits & ((std::uint64_t{1} << (8 * format.bytes)) - 1);
    }
    switch (encoding) {
    case Encoding::binary64:
        return std::bit_cast<std::uint64_t>(value);
    case Encoding::binary16:
        return binary16_bits(value);
    case Encoding::binary32:
    case Encoding::bfloat16: {
        const auto single = static_cast<float>(value);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(single);
        if (static_cast<double>(single) != value || (encoding == Encoding::bfloat16 && (bits & 0xFFFF) != 0)) {
            return std::nullopt;
        }
        return encoding == Encoding::bfloat16 ? bits >> 16 : bits;
    }
    default:
        return std::nullopt;
    }
}

} // namespace sine_table
