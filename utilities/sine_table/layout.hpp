// A table's layout: the angles its entries are for, the format they are in
// (with a scale and an offset for integers), their byte order and the
// header before them, and its words. sine_table_check checks a table
// against a layout and make_sintab writes one in it; both take it from the
// same options (layout_options.hpp), and the notes that recognise another
// layout give those options back.
//
// The default is sintab.bin's: the sweep's 358,428 angles, little-endian
// binary32, no header.
#ifndef SINE_TABLE_LAYOUT_HPP
#define SINE_TABLE_LAYOUT_HPP

#include "sine_table/angles.hpp"
#include "sine_table/formats.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sine_table {

struct Layout {
    AngleSet angles;
    const Format* format = &binary32_format;
    // An integer entry holds round(scale * sine + offset), saturated; a
    // floating-point one the sine, with a scale of 1 and an offset of 0.
    double scale = 1;
    double offset = 0;
    bool big_endian = false;
    std::size_t header = 0;

    [[nodiscard]] std::size_t entries() const
    {
        return angle_count(angles);
    }
    [[nodiscard]] std::size_t entry_bytes() const
    {
        return format->bytes;
    }
    // The bytes of a whole table: its header and its entries.
    [[nodiscard]] std::size_t table_bytes() const
    {
        return header + entries() * entry_bytes();
    }
    // Whether it is sintab.bin's, or sintab.bin's but for its angles.
    [[nodiscard]] bool is_default() const
    {
        return angles == AngleSet::sweep && is_default_but_angles();
    }
    [[nodiscard]] bool is_default_but_angles() const
    {
        return format == &binary32_format && !big_endian && header == 0;
    }

    friend bool operator==(const Layout&, const Layout&) = default;
};

// The spelling of the set for --angles: sweep, nominal, step=0.01,
// turn=1024; its wave and end are other options.
std::string angles_spelling(const AngleSet& angles);

// The set in words, as the reports say it: "the angles of the sweep", "the
// nominal angles k * 0.001", "the angles k * 0.01 degrees", "1024 equal
// steps of a turn"; with a wave that is not a full turn, "from 0 to 90
// degrees" and whether the end is in it.
std::string angles_words(const AngleSet& angles);

// The bits after the point where the layout is a signed fixed-point one
// with no offset, scaled by 2^bits or 2^bits - 1: 15 for Q15.
std::optional<int> q_bits(const Layout& layout);

// The entries' format in words, where it is not little-endian binary32 with
// no header: "little-endian 16-bit integers in Q15, scaled by 32768",
// "big-endian binary32 after a header of 16 bytes".
std::string format_words(const Layout& layout);

// The scale or offset as the words and the options print it: whole numbers
// whole, others with 6 significant digits, more where those do not read
// back.
std::string number_text(double value);

} // namespace sine_table

#endif
