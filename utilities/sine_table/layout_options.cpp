/*
 * Reads the command line's options for a layout and writes a layout back as options.
 * LayoutChoice::take stores one option at a time in layout_, scale_ and offset_, checking just
 * that option's value; make then runs the checks that need several options together and fills in
 * the format's own scale and offset. So make comes after the last take, and the options may come
 * in any order. Functions that can fail return the reason as a string, empty on success.
 * layout_arguments goes the other way, leaving out what is at its default.
 */
#include "sine_table/layout_options.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sine_table {

namespace {

// Indexed by the value of Wave: take casts an index to a Wave and layout_arguments casts back, so
// the order here must be the enumerators' own.
constexpr std::string_view wave_spellings[] = {"full", "half", "quarter"};

// The help of --format, from the formats' table: each family's members,
// then what they are ("binary32 (the default), binary64, ...; int8, int16,
// int32 (scaled by their largest value); ...").
std::string format_help()
{
    // Relies on formats_by_family keeping a family's members side by side: a family starts or ends
    // where the neighbour's family differs, so a split family would have its words printed twice.
    std::string help;
    const std::vector<const Format*>& ordered = formats_by_family();
    for (std::size_t f = 0; f < ordered.size(); ++f) {
        const Format& format = *ordered[f];
        const bool family_starts = f == 0 || ordered[f - 1]->family != format.family;
        const bool family_ends = f + 1 == ordered.size() || ordered[f + 1]->family != format.family;
        help += f == 0 ? "" : family_starts ? "; " : ", ";
        help += format.spelling;
        if (&format == &binary32_format) {
            help += " (the default)";
        }
        if (family_ends && !format.family.empty()) {
            help += " (" + std::string(format.family) + ")";
        }
    }
    return help;
}

const std::vector<OptionRow>& rows()
{
    // Built before the rows that use it, and static as they are, so the help text lasts as long as
    // the rows do. The rows stay put once built, which lets layout_option_named return a pointer
    // to one.
    static const std::string formats = format_help();
    static const std::vector<OptionRow> all = {
        {angles_option, "angles", 'a', OptionValue::required, "SET",
         "the angles of the entries: sweep (the default), the 358428 angles that sine_table_dump prints; nominal, "
         "the 360000 angles k * 0.001 degrees; step=D, the angles k * D degrees (step=0.01); turn=N, N equal steps "
         "of a turn, 360 k / N degrees (turn=1024)"},
        {wave_option, "wave", 0, OptionValue::required, "WAVE",
         "full (the default), half or quarter: the angles from 0 up to 360, 180 or 90 degrees"},
        {closed_option, "closed", 0, OptionValue::none, "",
         "the angle at the wave's end (360, 180 or 90 degrees) has an entry too, as the last"},
        {format_option, "format", 0, OptionValue::required, "F", formats},
        {scale_option, "scale", 0, OptionValue::required, "S",
         "an integer entry holds round(S~*~sin~+~O), saturated to its format's range: S above 0 and up to 2^53, "
         "the format's own by default"},
        {offset_option, "offset", 0, OptionValue::required, "O",
         "O in that, from -2^53 to 2^53, the format's own by default"},
        {big_endian_option, "big-endian", 0, OptionValue::none, "", "each entry's bytes are most significant first"},
        {header_option, "header", 0, OptionValue::required, "BYTES", "the entries start after a header of BYTES bytes"},
    };
    return all;
}

bool digits_only(std::string_view text)
{
    // True for empty text too, which lets parse_step take ".5" and "5."; it refuses a lone "."
    // itself.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A step in degrees as the decimal numerator / 10^decimals, in lowest
// terms. A unit of a turn is 360 times the denominator, and at most 2^24.
std::string parse_step(std::string_view text, AngleSet& angles)
{
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view decimals = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if ((whole.empty() && decimals.empty()) || !digits_only(whole) || !digits_only(decimals)) {
        return "not a decimal number of degrees";
    }
    // Zeros that don't change the value go before the lengths are checked, so 0001.500 counts as 1
    // and 5. For text of zeros alone, find_first_not_of gives npos, which min turns into the whole
    // size; below, npos + 1 wraps to 0. Both leave an empty view.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    decimals = decimals.substr(0, decimals.find_last_not_of('0') + 1);
    constexpr const char* out_of_range = "not a step above 0 and up to 360 degrees";
    constexpr const char* too_fine =
        "too fine a step: written as a fraction in lowest terms, a step's denominator is at most 46603";
    // Four digits without a leading zero are at least 1000, so above 360.
    if (whole.size() > 3) {
        return out_of_range;
    }
    // Of more places, the last not 0, the denominator in lowest terms has
    // 2^16 or 5^16 in it.
    constexpr std::size_t most_decimals = 15;
    if (decimals.size() > most_decimals) {
        return too_fine;
    }
    std::uint64_t denominator = 1;
    for (std::size_t d = 0; d < decimals.size(); ++d) {
        denominator *= 10;
    }
    // Both parts are known to be digits and short enough, so the results are used without a test;
    // an empty part is 0. With at most 3 digits before the point and 15 after, the numerator stays
    // below 10^18 and fits in 64 bits.
    const std::uint64_t whole_value = whole.empty() ? 0 : *whole_number(whole, 3);
    const std::uint64_t decimal_value = decimals.empty() ? 0 : *whole_number(decimals, most_decimals);
    std::uint64_t numerator = whole_value * denominator + decimal_value;
    if (numerator == 0 || numerator > 360 * denominator) {
        return out_of_range;
    }
    // The limit is on the reduced denominator, so this must come before the test below. 0.125 is
    // 125/1000, then 1/8, a turn of 2880 units. 0.00002 is 1/50000, a turn of 18000000 units,
    // above 16777216, and is refused.
    const std::uint64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    if (degrees_per_turn * denominator > most_angles) {
        return too_fine;
    }
    // The set is written to only after the last check, so a refused step leaves it as it was.
    angles.kind = AngleSet::Kind::step;
    angles.numerator = numerator;
    angles.denominator = denominator;
    return "";
}

} // namespace

std::span<const OptionRow> layout_option_rows()
{
    return rows();
}

bool is_layout_option(const OptionRow& row)
{
    // Needs the layout options' ids to run without a gap from angles_option to header_option; a
    // new one belongs between them, with a row in rows() and a case in take.
    return row.id >= angles_option && row.id <= header_option;
}

const OptionRow* layout_option_named(std::string_view name)
{
    for (const OptionRow& row : rows()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::string parse_angles(std::string_view spelling, AngleSet& angles)
{
    // The named sets and turn_of replace the whole set, its wave and end included. Keeping these
    // and putting them back makes --wave=half --angles=nominal mean the same as the two the other
    // way round.
    const Wave wave = angles.wave;
    const bool closed = angles.closed;
    if (spelling == "sweep") {
        angles = AngleSet::sweep;
    } else if (spelling == "nominal") {
        angles = AngleSet::nominal;
    } else if (spelling.starts_with("step=")) {
        if (std::string reason = parse_step(spelling.substr(5), angles); !reason.empty()) {
            return reason;
        }
    } else if (spelling.starts_with("turn=")) {
        const auto parts = whole_number(spelling.substr(5), 9);
        if (!parts || *parts == 0 || *parts > most_angles) {
            return "not a number of steps from 1 to 16777216";
        }
        angles = AngleSet::turn_of(*parts);
    } else {
        return "not sweep, nominal, step=D or turn=N";
    }
    angles.wave = wave;
    angles.closed = closed;
    return "";
}

std::string LayoutChoice::take(const OptionRow& row, const char* value)
{
    // A value must not be null for the options that require one; --closed and --big-endian don't
    // read it. When an option is given twice, the later value replaces the earlier.
    auto fault = [&](std::string_view reason) { return option_fault(row, value, reason); };
    switch (row.id) {
    case angles_option: {
        const std::string reason = parse_angles(value, layout_.angles);
        return reason.empty() ? "" : fault(reason);
    }
    case wave_option:
        for (std::size_t w = 0; w < std::size(wave_spellings); ++w) {
            if (wave_spellings[w] == value) {
                layout_.angles.wave = static_cast<Wave>(w);
                return "";
            }
        }
        return fault("not full, half or quarter");
    case closed_option:
        layout_.angles.closed = true;
        return "";
    case format_option:
        if (const Format* format = format_named(value)) {
            layout_.format = format;
            format_given_ = true;
            return "";
        }
        return fault("not a format: " + std::string(format_spellings()));
    case scale_option:
    case offset_option: {
        const bool scale = row.id == scale_option;
        const auto given = decimal_number(value);
        // Written as !(*given > 0) rather than *given <= 0, so that a NaN scale would be refused
        // as well.
        if (!given || (scale ? !(*given > 0) || *given > most_scale : std::fabs(*given) > most_scale)) {
            return fault(scale ? "not a number above 0 and up to 2^53" : "not a number from -2^53 to 2^53");
        }
        (scale ? scale_ : offset_) = *given;
        return "";
    }
    case big_endian_option:
        layout_.big_endian = true;
        return "";
    case header_option:
        if (const auto bytes = whole_number(value, 12)) {
            layout_.header = static_cast<std::size_t>(*bytes);
            return "";
        }
        return fault("not a whole number of bytes, at most 999999999999");
    default:
        return fault("not an option of a layout");
    }
}

std::string LayoutChoice::make(Layout& layout) const
{
    // The layout is overwritten even when a check below fails, so it is of use only when the
    // result is empty. layout_ itself is not changed.
    layout = layout_;
    const AngleSet& angles = layout.angles;
    if (angles.kind == AngleSet::Kind::sweep && angles.closed) {
        return "--closed: the sweep has no angle at its end";
    }
    if (angles.kind != AngleSet::Kind::sweep && angles.closed) {
        // The wave's end, a turn over the waves in the unit of the angles, is
        // one of them where the step between them, times the waves, divides
        // a turn.
        if (unit_of(angles) % (integer_step(angles) * waves_per_turn(angles.wave)) != 0) {
            return "--closed: the wave's end, " + std::to_string(360 / waves_per_turn(angles.wave)) +
                   " degrees, is not one of the angles " + angles_spelling(angles);
        }
        // The end adds an entry to a set that may already be at the limit: turn=16777216 with a
        // full wave passes parse_angles but has one angle too many once closed.
        if (angle_count(angles) > most_angles) {
            return "--closed: more than 16777216 angles";
        }
    }
    // Refused even where the value would change nothing, such as --scale=1 for binary32. With both
    // given, the message names the scale.
    if (!layout.format->integer && (scale_ || offset_)) {
        return std::string("--") + (scale_ ? "scale" : "offset") + ": " + std::string(layout.format->spelling) +
               " entries hold the sines themselves";
    }
    // --format=q15 alone gives 32768 and 0; with --scale=1000 it gives 1000 and 0. Floating-point
    // formats get 1 and 0.
    layout.scale = layout.format->integer ? scale_.value_or(layout.format->scale) : 1;
    layout.offset = layout.format->integer ? offset_.value_or(layout.format->offset) : 0;
    return "";
}

std::vector<std::string> layout_arguments(const Layout& layout)
{
    std::vector<std::string> arguments;
    // Compared without wave and end, which have options of their own below: half a sweep gives
    // just --wave=half.
    AngleSet full = layout.angles;
    full.wave = Wave::full;
    full.closed = false;
    if (full != AngleSet::sweep) {
        arguments.push_back("--angles=" + angles_spelling(layout.angles));
    }
    if (layout.angles.wave != Wave::full) {
        arguments.push_back("--wave=" + std::string(wave_spellings[static_cast<std::size_t>(layout.angles.wave)]));
    }
    if (layout.angles.closed) {
        arguments.emplace_back("--closed");
    }
    if (layout.format != &binary32_format) {
        arguments.push_back("--format=" + std::string(layout.format->spelling));
    }
    // Compared with the format's own scale, not a fixed one: q15 at 32768 needs no --scale, while
    // int16 at 32768 does. number_text writes enough digits for the value to read back the same.
    if (layout.format->integer && layout.scale != layout.format->scale) {
        arguments.push_back("--scale=" + number_text(layout.scale));
    }
    if (layout.format->integer && layout.offset != layout.format->offset) {
        arguments.push_back("--offset=" + number_text(layout.offset));
    }
    if (layout.big_endian) {
        arguments.emplace_back("--big-endian");
    }
    if (layout.header != 0) {
        arguments.push_back("--header=" + std::to_string(layout.header));
    }
    return arguments;
}

} // namespace sine_table
