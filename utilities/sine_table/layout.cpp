/*
 * Turns a layout into text, for options and for reports. angles_spelling gives the form that
 * --angles takes, and angles_words builds on it for a sentence; number_text prints the scale and
 * offset for format_words, which asks q_bits whether to add a Q name. The functions share no state
 * and change nothing they are given, so they can be called in any order, but the layout's format
 * pointer must not be null.
 */
#include "sine_table/layout.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sine_table {

std::string number_text(double value)
{
    char text[40];
    // Below 1e18 a whole number has at most 18 digits, so it fits in text with its sign. Others go
    // to the loop: 0.1 reads back at 6 digits, 1/3 first at 16, and 17 are enough for every finite
    // double.
    if (value == std::nearbyint(value) && std::fabs(value) < 1e18) {
        (void)std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    for (int digits = 6; digits <= 17; ++digits) {
        (void)std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string angles_spelling(const AngleSet& angles)
{
    // With the wave and end cleared, a quarter wave of the sweep still compares equal to the
    // sweep.
    AngleSet full = angles;
    full.wave = Wave::full;
    full.closed = false;
    if (full == AngleSet::sweep) {
        return "sweep";
    }
    if (full == AngleSet::nominal) {
        return "nominal";
    }
    if (angles.kind == AngleSet::Kind::turn) {
        return "turn=" + std::to_string(angles.numerator);
    }
    // numerator / denominator, a decimal: the denominator divides a power
    // of ten.
    std::uint64_t scale = 1;
    int decimals = 0;
    // Finds the least power of ten that the denominator divides: 1000 for 1/8, so 3 decimals and
    // 125 thousandths. A denominator with a prime factor other than 2 and 5 has no such power;
    // parse_step never makes one.
    while ((scale % angles.denominator) != 0) {
        scale *= 10;
        ++decimals;
    }
    const std::uint64_t tenths = angles.numerator * (scale / angles.denominator);
    std::string text = "step=" + std::to_string(tenths / scale);
    if (decimals > 0) {
        // The decimals, from the last: decimals digits of tenths % scale.
        std::string fraction(static_cast<std::size_t>(decimals), '0');
        std::uint64_t rest = tenths % scale;
        // Filling from the right keeps the leading zeros: 1/100 leaves a rest of 1 and gives "01",
        // so step=0.01.
        for (auto digit = fraction.rbegin(); digit != fraction.rend(); ++digit, rest /= 10) {
            *digit = static_cast<char>('0' + rest % 10);
        }
        text.push_back('.');
        text.append(fraction);
    }
    return text;
}

std::string angles_words(const AngleSet& angles)
{
    std::string words;
    AngleSet full = angles;
    full.wave = Wave::full;
    full.closed = false;
    if (full == AngleSet::sweep) {
        words = "the angles of the sweep";
    } else if (full == AngleSet::nominal) {
        words = "the nominal angles k * 0.001";
    } else if (angles.kind == AngleSet::Kind::step) {
        // Drops "step=". The named sets were taken by the branches above, so the spelling has that
        // prefix here.
        const std::string step = angles_spelling(angles).substr(5);
        words = step == "1" ? "the angles k degrees" : "the angles k * " + step + " degrees";
    } else {
        words = std::to_string(angles.numerator) + " equal steps of a turn";
    }
    if (angles.wave != Wave::full || angles.closed) {
        const unsigned end = 360 / waves_per_turn(angles.wave);
        const char* wave = angles.wave == Wave::full   ? "a full turn"
                           : angles.wave == Wave::half ? "a half wave"
                                                       : "a quarter wave";
        words += ", " + std::string(wave) + " from 0 to " + std::to_string(end) + " degrees" +
                 (angles.closed ? ", " + std::to_string(end) + " included" : "");
    }
    return words;
}

std::optional<int> q_bits(const Layout& layout)
{
    const Format& format = *layout.format;
    const int bits = 8 * static_cast<int>(format.bytes) - 1;
    // For 2 bytes, bits is 15 and q is 32768, so int16 at its own 32767 counts as Q15 just as q15
    // does.
    const double q = std::exp2(bits);
    if (format.integer && format.least < 0 && layout.offset == 0 && (layout.scale == q || layout.scale == q - 1)) {
        return bits;
    }
    return std::nullopt;
}

std::string format_words(const Layout& layout)
{
    const Format& format = *layout.format;
    std::string words;
    // A single byte has no order to name.
    if (format.bytes > 1) {
        words = layout.big_endian ? "big-endian " : "little-endian ";
    }
    words += format.words;
    if (format.integer) {
        words += ", the sines scaled by " + number_text(layout.scale);
        if (layout.offset != 0) {
            words += (layout.offset > 0 ? " plus " : " minus ") + number_text(std::fabs(layout.offset));
        }
        if (const auto q = q_bits(layout)) {
            words += " (Q" + std::to_string(*q) + ")";
        }
    }
    if (layout.header != 0) {
        words += ", after a header of " + std::to_string(layout.header) + " bytes";
    }
    return words;
}

} // namespace sine_table
