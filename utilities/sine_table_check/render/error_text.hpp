// The numbers of the reports as people and programs read them: angles as
// the dump prints them, and errors with as many digits as show on which side
// of the tolerance they are, from the verdicts, or from MPFR where a
// verdict's doubles hold too few digits.
#ifndef SINE_TABLE_CHECK_RENDER_ERROR_TEXT_HPP
#define SINE_TABLE_CHECK_RENDER_ERROR_TEXT_HPP

#include "sine_table_check/measure/reference.hpp"

#include <optional>
#include <string>

namespace sine_table_check {

// An angle of the set in degrees: a sweep angle as the dump prints it, the
// others exactly, with the decimals their set needs (a nominal one with
// three), or six where they would need more than nine.
std::string angle_text(const sine_table::AngleSet& angles, Angle angle);

// The unit of an error: "ulp", or "LSB" for an integer format.
constexpr const char* error_unit(const sine_table::Format& format)
{
    return format.integer ? "LSB" : "ulp";
}

// An entry's value, or its correctly rounded one: as "%.9g" prints it (an
// integer whole, binary64 with 17 digits).
std::string value_text(const sine_table::Format& format, double value);

// What the error of an entry that is not finite is, as the texts and the
// JSON's kinds say it: "nan" for a NaN, whose error is no number, else
// "inf".
const char* not_finite_kind(double entry);

// What an ulp is where a correctly rounded value is 0 or subnormal, for
// the reader of an error that is huge there ("an ulp of 0 is 1.4e-45");
// none where it is normal.
std::optional<std::string> tiny_ulp_words(const sine_table::Format& format, double correctly_rounded);

// error (a verdict's on entry of the layout's format at angle) as --list
// prints it: "inf" (or "nan"), three decimals of the exact error, or from
// 10^15 on four significant digits of it (2.480e+307); more where those
// would not show on which side of the tolerance the error is.
std::string error_text(const sine_table::Layout& layout, Angle angle, double entry, double error, double tolerance,
                       bool beyond);

// A verdict's error as the report and the plot print it, to be read at a
// glance: "inf" (or "nan", as for entry), three decimals below 10^6 ulp, else four significant
// digits as "%.3e" prints them (7.136e+44); more where those would not show
// on which side of the tolerance the error is: 0.50000012, never 0.500, for
// an error just beyond 0.5.
std::string readable_error_text(double error, double entry, double tolerance, bool beyond);

// The verdict's absolute error |entry - sin a| (for an integer entry, of
// its sine) as "%.3g" prints the exact one: "inf" or "nan" for an entry that
// is not finite.
std::string absolute_error_text(const sine_table::Layout& layout, Angle angle, double entry, const Verdict& verdict);

} // namespace sine_table_check

#endif
