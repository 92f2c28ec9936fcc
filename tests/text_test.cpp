// The checker's fixed-point text, which the plot's coordinates and the
// errors of the reports are written with, against the C library's
// printf("%.*f"): the same bytes, at ties and beside them, for negative
// values and zeros, and where the fast path ends.
#include "sine_table/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

std::string printed(double value, int decimals)
{
    char text[400];
    (void)std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string appended(double value, int decimals)
{
    std::string text = "x";
    sine_table::append_fixed(text, value, decimals);
    return text.substr(1);
}

TEST(AppendFixed, ChosenValues)
{
    for (const double value :
         {0.0,    -0.0,    0.005,  -0.005, 0.015,   0.025,    1.005,       2.675,       -0.001,
          0.125,  0.375,   0.0005, 0.4995, -0.4995, 2.6745,   599.995,     1048575.995, 1048576.005,
          0x1p20, -0x1p20, 2e9,    1e300,  -1e-300, HUGE_VAL, std::nan("")}) {
        for (const int decimals : {0, 1, 2, 3, 6}) {
            EXPECT_EQ(appended(value, decimals), printed(value, decimals)) << value << ", " << decimals;
        }
    }
}

// Coordinates and errors and their neighbours: random values, the halves of
// hundredths and of thousandths (ties, and the doubles on either side of
// each), and multiples of 1/8.
TEST(AppendFixed, RandomValuesAndTies)
{
    std::mt19937_64 random(20261219);
    std::uniform_real_distribution<double> coordinates(-3000, 3000);
    int differing = 0;
    for (int k = 0; k < 200000; ++k) {
        const double value = coordinates(random);
        for (const int decimals : {2, 3}) {
            const double halves = decimals == 2 ? 200 : 2000;
            const double tie = std::nearbyint(value * halves) / halves;
            for (const double x :
                 {value, tie, std::nextafter(tie, 1e9), std::nextafter(tie, -1e9), std::nearbyint(value * 8) / 8}) {
                if (appended(x, decimals) != printed(x, decimals) && ++differing <= 5) {
                    ADD_FAILURE() << x << ": " << appended(x, decimals) << " against " << printed(x, decimals);
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
