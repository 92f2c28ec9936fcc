#include "sine_table_check/render/error_text.hpp"

#include "sine_table/fixed_format.hpp"
#include "sine_table/text.hpp"

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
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

std::string error_text(Angle angle, float entry, double error, double tolerance, bool beyond)
{
    if (std::isinf(error)) {
        return "inf";
    }
    // Below 2^32 the verdict holds the error to 2^-19; beyond, it is computed
    // again from a sine of 64 bits, which puts it within 2^-41.
    if (error < 0x1p32) {
        return on_its_side(
            [&](int decimals) {
                char text[64];
                (void)std::snprintf(text, sizeof text, "%.*f", decimals, error);
                return std::string(text);
            },
            3, error, tolerance, beyond);
    }
    // The largest error, of the largest entry against the smallest ulp, is
    // below 2^277: 84 digits.
    Mpfr exact(2);
    set_exact_error(exact, angle, entry);
    return on_its_side(
        [&](int decimals) {
            char text[160];
            (void)mpfr_snprintf(text, sizeof text, "%.*Rf", decimals, static_cast<mpfr_ptr>(exact));
            return std::string(text);
        },
        3, error, tolerance, beyond);
}

std::string angle_text(Angle angle)
{
    if (angle.unit == sine_table::degrees_per_turn) {
        char text[sine_table::max_fixed_length];
        const char* end = sine_table::format_fixed(text, static_cast<float>(angle.x));
        return {static_cast<const char*>(text), end};
    }
    const auto millidegrees = static_cast<unsigned long long>(angle.x);
    char text[32];
    (void)std::snprintf(text, sizeof text, "%llu.%03llu", millidegrees / 1000, millidegrees % 1000);
    return text;
}

std::string readable_error_text(double error, double tolerance, bool beyond)
{
    if (std::isinf(error)) {
        return "inf";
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

std::string absolute_error_text(Angle angle, float entry, const Verdict& verdict)
{
    if (std::isinf(verdict.absolute_error)) {
        return "inf";
    }
    // The exact error is within bound of the verdict's; ulp(correctly
    // rounded) is at least ulp(sin a). Where both ends of that interval print
    // alike, so does the exact error, since rounding is monotonic.
    const float magnitude = std::fabs(verdict.correctly_rounded);
    const long ulp = magnitude == 0 ? ulp_exponent_of_zero : ulp_exponent(std::ilogb(magnitude));
    const double bound = std::ldexp(1.0, static_cast<int>(ulp) - 24) + verdict.absolute_error * 0x1p-51;
    char low[32];
    char high[32];
    (void)std::snprintf(low, sizeof low, "%.3g", std::max(0.0, verdict.absolute_error - bound));
    (void)std::snprintf(high, sizeof high, "%.3g", verdict.absolute_error + bound);
    if (std::strcmp(low, high) == 0) {
        return low;
    }
    // Else from a sine of 256 bits: a float differs from a sine that is not
    // exact by far more than 2^-256 of it.
    Mpfr exact(2);
    set_absolute_error(exact, angle, entry, 256);
    char text[32];
    (void)mpfr_snprintf(text, sizeof text, "%.3Rg", static_cast<mpfr_ptr>(exact));
    return text;
}

} // namespace sine_table_check
