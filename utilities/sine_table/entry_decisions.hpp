// The entries of a layout that the double sine decides, a chunk at a time
// in vector lanes: the sine of each angle of a progression (sine.hpp), and
// the value it decides, as rounding.hpp's certainly_rounded decides it, for
// binary32 and the integer formats, whose rounding it nearly always
// decides. The loops are compiled for each instruction set that the build
// has (entry_decisions_kernel.hpp) and the fastest that the CPU runs is
// taken, once. make_sintab makes its tables with them, and asks MPFR only
// for the entries they leave open.
#ifndef SINE_TABLE_ENTRY_DECISIONS_HPP
#define SINE_TABLE_ENTRY_DECISIONS_HPP

#include "sine_table/angles.hpp"
#include "sine_table/layout.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace sine_table {

// The most entries a call decides.
inline constexpr std::size_t decision_chunk = 4096;

// Whether the lanes decide entries of the layout's format: binary32, whose
// rounding a float conversion is, the integers, and binary64, from the
// precise sine (precise_sine.hpp), which the lanes compute with FMA.
bool lanes_decide(const Layout& layout);

// For the first count angles of angles (count at most its count and
// decision_chunk), of a layout that lanes_decide: values[k] the entry's
// correctly rounded value where the double sine decides it, else NaN, which
// no entry's value is.
// With lanes_name, those lanes (which the CPU must run), for the tests.
void decide_entries(const Layout& layout, const Progression& angles, std::size_t count, double* values,
                    std::string_view lanes_name = {});

// The precise sines of the first count angles of angles (at most its count
// and decision_chunk), in units of unit a turn: hi[k] + lo[k], the same
// bits as precise_sine gives them.
void precise_sines(const Progression& angles, unsigned long unit, std::size_t count, double* hi, double* lo,
                   std::string_view lanes_name = {});

// The lanes of each instruction set of this build, fastest first, the last
// needing nothing: their names ("avx512", "avx2", "scalar") and the
// CpuFeature bits they need. The fastest that the CPU runs is taken, once.
struct LanesName {
    std::string_view name;
    unsigned needs;
};
std::vector<LanesName> decision_lanes();

} // namespace sine_table

#endif
