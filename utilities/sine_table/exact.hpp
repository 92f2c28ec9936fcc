// What an entry of a layout should hold, exactly: its correctly rounded
// value from MPFR's mpfr_sinu, which gives the sine of a fraction of a turn
// rounded correctly to any precision, where the double sine cannot decide
// it (rounding.hpp). The library sine_table_exact, which needs MPFR.
#ifndef SINE_TABLE_EXACT_HPP
#define SINE_TABLE_EXACT_HPP

#include "sine_table/angles.hpp"
#include "sine_table/layout.hpp"

#include <mpfr.h>

namespace sine_table {

// An MPFR number, cleared at the end of its scope.
class Mpfr {
public:
    explicit Mpfr(mpfr_prec_t precision)
    {
        mpfr_init2(value_, precision);
    }
    ~Mpfr()
    {
        mpfr_clear(value_);
    }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;

    operator mpfr_ptr()
    {
        return value_;
    }

private:
    mpfr_t value_;
};

// Sets sine to the sine of the angle, rounded to nearest at its precision;
// returns MPFR's ternary value: 0 where it is exact.
int set_sine(mpfr_ptr sine, Angle angle);

// The value that an entry of the layout at that angle holds where it is
// right: the sine rounded correctly to the format, or the integer nearest
// to scale * sine + offset, saturated (ties away from zero).
double correctly_rounded_exactly(const Layout& layout, Angle angle);

// The same, from the double sine where that decides it (for binary64, the
// precise sine), else exactly.
double correctly_rounded(const Layout& layout, Angle angle, double sine);

} // namespace sine_table

#endif
