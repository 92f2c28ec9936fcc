// The library's lanes, each instruction set's that this CPU runs, against
// the scalar code they stand for: every entry they decide is the value that
// rounding.hpp's certainly_rounded (or, for binary64, precise_sine.hpp's)
// decides from the same sine, and they leave open exactly those it leaves
// open; their precise sines are precise_sine's, bit for bit. The lanes this
// CPU cannot run are named, not passed over in silence.

#include "sine_table/angles.hpp"
#include "sine_table/cpu.hpp"
#include "sine_table/entry_decisions.hpp"
#include "sine_table/formats.hpp"
#include "sine_table/layout.hpp"
#include "sine_table/precise_sine.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// A scale or offset of 0 means "the format's own", so a caller cannot ask for an offset of 0 where
// an integer format's own is something else. For "q15" the scale comes from the format; for
// "int16" with 32767 the argument wins.
sine_table::Layout layout_of(sine_table::AngleSet angles, const char* format, double scale = 0, double offset = 0)
{
    sine_table::Layout layout;
    layout.angles = angles;
    // The lines below read through this result without testing it, so the name has to be one that
    // the library knows.
    layout.format = sine_table::format_named(format);
    layout.scale = scale != 0 ? scale : layout.format->scale;
    layout.offset = layout.format->integer ? (offset != 0 ? offset : layout.format->offset) : 0;
    // A floating-point format takes scale 1 and offset 0 whatever the caller passed, which
    // overrides the scale set above.
    if (!layout.format->integer) {
        layout.scale = 1;
    }
    return layout;
}

// Takes the set that turn_of makes and changes only its wave and its closed flag; steps goes to
// turn_of as it is.
sine_table::AngleSet quarter_of(std::uint64_t steps)
{
    sine_table::AngleSet angles = sine_table::AngleSet::turn_of(steps);
    angles.wave = sine_table::Wave::quarter;
    angles.closed = true;
    return angles;
}

// The layouts: both angle sets of the dump, turns and a quarter wave, each
// format family the lanes decide.
std::vector<sine_table::Layout> layouts()
{
    return {
        layout_of(sine_table::AngleSet::sweep, "binary32"),
        layout_of(sine_table::AngleSet::nominal, "binary32"),
        layout_of(sine_table::AngleSet::turn_of(1 << 20), "binary32"),
        layout_of(sine_table::AngleSet::turn_of(65536), "q15"),
        layout_of(sine_table::AngleSet::turn_of(4096), "uint8"),
        layout_of(quarter_of(1000), "int16", 32767),
        layout_of(sine_table::AngleSet::turn_of(1 << 16), "int32"),
        layout_of(sine_table::AngleSet::step_of(1, 100), "binary64"),
        layout_of(sine_table::AngleSet::turn_of(1 << 18), "binary64"),
    };
}

// Hexadecimal floating-point text shows every bit of a finite value, so two doubles that differ
// only in the last place print differently in a failure message. The longest such text has 24
// characters, well within the buffer.
std::string bits_text(double value)
{
    char text[64];
    (void)std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// What the scalar code decides of the entry at angle.
std::optional<double> scalar_decision(const sine_table::Layout& layout, sine_table::Angle angle)
{
    // An empty result means that this sine leaves the rounding open; the lanes report the same
    // case as a NaN.
    return sine_table::certainly_rounded(layout, angle, sine_table::sine(angle));
}

TEST(EntryDecisions, EachLanesDecideAsTheScalarCode)
{
    std::vector<std::string> not_run;
    for (const sine_table::LanesName& lanes : sine_table::decision_lanes()) {
        if (!sine_table::cpu_has(lanes.needs)) {
            not_run.emplace_back(lanes.name);
            continue;
        }
        for (const sine_table::Layout& layout : layouts()) {
            SCOPED_TRACE(std::string(lanes.name) + ", " + std::string(layout.format->spelling) + ", " +
                         std::to_string(layout.entries()) + " entries");
            // A layout that the lanes do not decide ends the whole test here, before
            // decide_entries is called with it.
            ASSERT_TRUE(sine_table::lanes_decide(layout));
            const unsigned long unit = sine_table::unit_of(layout.angles);
            std::array<double, sine_table::decision_chunk> values{};
            std::size_t mismatches = 0;
            std::size_t open = 0;
            // The body sets count before the loop adds it to start, so each pass begins where the
            // last one ended.
            for (std::size_t start = 0, count = 0; start < layout.entries(); start += count) {
                const sine_table::Progression angles = sine_table::progression_at(layout.angles, start);
                // A chunk stops at the first of three limits: the arrays' size, the end of the
                // table and the end of the progression, past which the angles need a new
                // progression_at.
                count = std::min({sine_table::decision_chunk, layout.entries() - start, angles.count});
                sine_table::decide_entries(layout, angles, count, values.data(), lanes.name);
                for (std::size_t k = 0; k < count; ++k) {
                    const sine_table::Angle angle{angles.x(static_cast<int>(k)), unit};
                    const std::optional<double> scalar = scalar_decision(layout, angle);
                    // Comparing bits rather than values tells -0 from +0, which == would take as
                    // equal. An open entry has no value to compare, so any NaN will do for it.
                    const bool alike =
                        scalar ? std::bit_cast<std::uint64_t>(*scalar) == std::bit_cast<std::uint64_t>(values[k])
                               : std::isnan(values[k]);
                    open += scalar ? 0 : 1;
                    // The count goes up only for a mismatch, because && stops before it otherwise.
                    // After the fifth, mismatches are still counted but no longer printed.
                    if (!alike && ++mismatches <= 5) {
                        ADD_FAILURE() << "entry " << start + k << ": lanes " << bits_text(values[k]) << ", scalar "
                                      << (scalar ? bits_text(*scalar) : "open");
                    }
                }
            }
            EXPECT_EQ(mismatches, 0U);
            // A few are left open, and most decided.
            EXPECT_LT(open, layout.entries() / 100 + 1);
        }
    }
    // Lanes that did not run are named on stderr without failing the test.
    for (const std::string& name : not_run) {
        (void)std::fprintf(stderr, "entry_decisions_test: this CPU cannot run the %s lanes, which were not tested\n",
                           name.c_str());
    }
}

TEST(EntryDecisions, EachLanesPreciseSinesArePreciseSineBitForBit)
{
    for (const sine_table::LanesName& lanes : sine_table::decision_lanes()) {
        if (!sine_table::cpu_has(lanes.needs)) {
            continue;
        }
        for (const sine_table::AngleSet& set : {sine_table::AngleSet::sweep, sine_table::AngleSet::nominal,
                                                sine_table::AngleSet::turn_of(1000), quarter_of(1 << 16)}) {
            SCOPED_TRACE(std::string(lanes.name) + ", " + std::to_string(sine_table::angle_count(set)) + " angles");
            const unsigned long unit = sine_table::unit_of(set);
            std::array<double, sine_table::decision_chunk> hi{};
            std::array<double, sine_table::decision_chunk> lo{};
            std::size_t mismatches = 0;
            for (std::size_t start = 0, count = 0; start < sine_table::angle_count(set); start += count) {
                const sine_table::Progression angles = sine_table::progression_at(set, start);
                count = std::min({sine_table::decision_chunk, sine_table::angle_count(set) - start, angles.count});
                sine_table::precise_sines(angles, unit, count, hi.data(), lo.data(), lanes.name);
                for (std::size_t k = 0; k < count; ++k) {
                    const sine_table::DoubleDouble want =
                        sine_table::precise_sine({angles.x(static_cast<int>(k)), unit});
                    // Both halves are compared, since the same sum could be split differently
                    // between hi and lo. The inner parentheses make an angle count once even when
                    // both halves differ.
                    if ((std::bit_cast<std::uint64_t>(want.hi) != std::bit_cast<std::uint64_t>(hi[k]) ||
                         std::bit_cast<std::uint64_t>(want.lo) != std::bit_cast<std::uint64_t>(lo[k])) &&
                        ++mismatches <= 5) {
                        ADD_FAILURE() << "angle " << start + k << ": lanes " << bits_text(hi[k]) << " + "
                                      << bits_text(lo[k]) << ", scalar " << bits_text(want.hi) << " + "
                                      << bits_text(want.lo);
                    }
                }
            }
            EXPECT_EQ(mismatches, 0U);
        }
    }
}

} // namespace
