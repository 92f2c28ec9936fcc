#include "sine_table_check/render/error_text.hpp"

#include "sine_table/fixed_format.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sine_table_check {

namespace {

// The text that print(digits) makes of error with the fewest digits from
// fewest on that reads back on the side of the tolerance where error is:
// above it when beyond, else not. An error that is not on its verdict's
// side itself (-0 for +0, bit for bit) keeps the fewest.
template <typename Print>
std::string on_its_side(Print print, int fewest, double error, double tolerance, bool beyond)
{
    std::string text = print(fewest);
    if ((error > tolerance) != beyond) {
        return text;
    }
    auto read_back = [](const std::string& printed) {
        double value = 0;
        (void)std::from_chars(printed.data(), printed.data() + printed.size(), value);
        return value;
    };
    constexpr int most = 40;
    for (int digits = fewest + 1; digits <= most && (read_back(text) > tolerance) != beyond; ++digits) {
        text = print(digits);
    }
    return text;
}

} // namespace

const char* not_finite_kind(double entry)
{
    return std::isnan(entry) ? "nan" : "inf";
}

std::string error_text(const sine_table::Layout& layout, Angle angle, double entry, double error, double tolerance,
                       bool beyond)
{
    if (std::isinf(error)) {
        return not_finite_kind(entry);
    }
    // Below 2^32 the verdict holds the error to 2^-19; beyond, it is computed
    // again from a sine of 64 bits, which puts it within 2^-41.
    if (error < 0x1p32) {
        return on_its_side(
            [&](int decimals) {
                char text[64];
                return std::string(
                    text, std::to_chars(text, text + sizeof text, error, std::chars_format::fixed, decimals).ptr);
            },
            3, error, tolerance, beyond);
    }
    // From 10^15 on, the whole figure in scientific notation: an error of
    // binary64 against an ulp of 0 has over 600 digits, and its last ones
    // past the 12th would not be known anyway.
    const ExactError exact(layout, angle, entry);
    if (error >= 1e15) {
        return on_its_side([&](int decimals) { return exact.scientific(decimals); }, 3, error, tolerance, beyond);
    }
    return on_its_side([&](int decimals) { return exact.fixed(decimals); }, 3, error, tolerance, beyond);
}

std::string angle_text(const sine_table::AngleSet& angles, Angle angle)
{
    if (angles.kind == sine_table::AngleSet::Kind::sweep) {
        char text[sine_table::max_fixed_length];
        const char* end = sine_table::format_fixed(text, static_cast<float>(angle.x));
        return {static_cast<const char*>(text), end};
    }
    // 360 x / unit degrees, x a whole number: exactly, with as many
    // decimals as the set's angles need (3 for the nominal ones, 7 for 1024
    // steps a turn), or rounded to 6 where they would need more than 9.
    constexpr int most_decimals = 9;
    const std::uint64_t unit = angle.unit;
    int decimals = 0;
    std::uint64_t power = 1;
    while (decimals <= most_decimals && (power * sine_table::degrees_per_turn) % unit != 0) {
        ++decimals;
        power *= 10;
    }
    if (decimals > most_decimals) {
        decimals = 6;
        power = 1000000;
    }
    const auto x = static_cast<std::uint64_t>(angle.x) * sine_table::degrees_per_turn;
    std::uint64_t whole = x / unit;
    // The decimals of the remainder, rounded half up where they stop short.
    std::uint64_t fraction = ((x % unit) * power * 2 + unit) / (2 * unit);
    if (fraction == power) {
        ++whole;
        fraction = 0;
    }
    std::string text = std::to_string(whole);
    if (decimals > 0) {
        std::string digits(static_cast<std::size_t>(decimals), '0');
        for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, fraction /= 10) {
            *digit = static_cast<char>('0' + fraction % 10);
        }
        text.push_back('.');
        text.append(digits);
    }
    return text;
}

std::string value_text(const sine_table::Format& format, double value)
{
    // std::to_chars with a precision prints as printf does.
    char text[48];
    const auto printed =
        format.integer ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0)
                       : std::to_chars(text, text + sizeof text, value, std::chars_format::general, format.digits);
    return std::string(text, printed.ptr);
}

std::optional<std::string> tiny_ulp_words(const sine_table::Format& format, double correctly_rounded)
{
    if (sine_table::is_normal_value(format, correctly_rounded)) {
        return std::nullopt;
    }
    char words[64];
    (void)std::snprintf(words, sizeof words, "an ulp of %s is %.2g", correctly_rounded == 0 ? "0" : "a subnormal",
                        std::ldexp(1.0, sine_table::least_subnormal_exponent(format)));
    return words;
}

std::string readable_error_text(double error, double entry, double tolerance, bool beyond)
{
    if (std::isinf(error)) {
        return not_finite_kind(entry);
    }
    return on_its_side(
        [&](int digits) {
            char text[64];
            return std::string(
                text, error < 1e6
                          ? sine_table::put_fixed(text, text + sizeof text, error, digits)
                          : std::to_chars(text, text + sizeof text, error, std::chars_format::scientific, digits).ptr);
        },
        3, error, tolerance, beyond);
}

std::string absolute_error_text(const sine_table::Layout& layout, Angle angle, double entry, const Verdict& verdict)
{
    if (std::isinf(verdict.absolute_error)) {
        return not_finite_kind(entry);
    }
    // Where both ends of the interval that holds the exact error print
    // alike, so does the exact error, since rounding is monotonic.
    const double bound = absolute_error_bound(layout, verdict);
    auto printed = [](double value) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3).ptr);
    };
    std::string low = printed(std::max(0.0, verdict.absolute_error - bound));
    if (low == printed(verdict.absolute_error + bound)) {
        return low;
    }
    return exact_absolute_error(layout, angle, entry, 3);
}

} // namespace sine_table_check
