#include "sine_table/layout.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace sine_table {

const char* const layout_help = "  -a, --angles=SET      the angles of the entries: sweep (the default), the\n"
                                "                          358428 angles that sine_table_dump prints;\n"
                                "                          nominal, the 360000 angles k * 0.001 degrees;\n"
                                "                          step=D, the angles k * D degrees (step=0.01);\n"
                                "                          turn=N, N equal steps of a turn, 360 k / N\n"
                                "                          degrees (turn=1024)\n"
                                "      --wave=WAVE       full (the default), half or quarter: the angles\n"
                                "                          from 0 up to 360, 180 or 90 degrees\n"
                                "      --closed          the angle at the wave's end (360, 180 or 90\n"
                                "                          degrees) has an entry too, as the last\n"
                                "      --format=F        binary32 (the default), binary64, binary16,\n"
                                "                          bfloat16; int8, int16, int32 (scaled by their\n"
                                "                          largest value); q7, q15, q31 (scaled by 2^7,\n"
                                "                          2^15, 2^31); uint8, uint16, uint32 (offset\n"
                                "                          binary: 128 + 127 sin, 32768 + 32767 sin, ...)\n"
                                "      --scale=S         an integer entry holds round(S * sin + O),\n"
                                "      --offset=O          saturated to its format's range\n"
                                "      --big-endian      each entry's bytes are most significant first\n"
                                "      --header=BYTES    the entries start after a header of BYTES bytes\n";

namespace {

constexpr std::string_view wave_spellings[] = {"full", "half", "quarter"};

// A whole number of at most digits digits, all of text.
std::optional<std::uint64_t> whole_number(std::string_view text, std::size_t most_digits = 10)
{
    std::uint64_t value = 0;
    if (text.empty() || text.size() > most_digits) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A decimal number as strtod reads one, finite, all of text.
std::optional<double> number(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value + 0.0;
}

// A step in degrees as the decimal numerator / 10^decimals.
std::string parse_step(std::string_view text, AngleSet& angles)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    constexpr std::size_t most_decimals = 9;
    const auto whole_value = whole.empty() ? std::optional<std::uint64_t>{0} : whole_number(whole, 3);
    const auto decimal_value =
        decimals.empty() ? std::optional<std::uint64_t>{0} : whole_number(decimals, most_decimals);
    if ((whole.empty() && decimals.empty()) || !whole_value || !decimal_value) {
        return "not a decimal number of degrees";
    }
    std::uint64_t denominator = 1;
    for (std::size_t d = 0; d < decimals.size(); ++d) {
        denominator *= 10;
    }
    std::uint64_t numerator = *whole_value * denominator + *decimal_value;
    if (numerator == 0 || numerator > 360 * denominator) {
        return "not a step above 0 and up to 360 degrees";
    }
    const std::uint64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    if (degrees_per_turn * denominator > most_angles) {
        return "too fine a step: its angles are not all whole multiples of 1/46603 degree";
    }
    angles.kind = AngleSet::Kind::step;
    angles.numerator = numerator;
    angles.denominator = denominator;
    return "";
}

} // namespace

std::string parse_angles(std::string_view spelling, AngleSet& angles)
{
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

std::string LayoutChoice::take(std::size_t option, const char* value)
{
    const std::string_view name = layout_options[option].name;
    if (name == "angles") {
        return parse_angles(value, layout_.angles);
    }
    if (name == "wave") {
        for (std::size_t w = 0; w < std::size(wave_spellings); ++w) {
            if (wave_spellings[w] == value) {
                layout_.angles.wave = static_cast<Wave>(w);
                return "";
            }
        }
        return "not full, half or quarter";
    }
    if (name == "closed") {
        layout_.angles.closed = true;
        return "";
    }
    if (name == "format") {
        const Format* format = format_named(value);
        if (format == nullptr) {
            return "not a format: binary32, binary64, binary16, bfloat16, int8, int16, int32, q7, q15, q31, uint8, "
                   "uint16 or uint32";
        }
        layout_.format = format;
        return "";
    }
    if (name == "scale" || name == "offset") {
        const auto given = number(value);
        if (!given || (name == "scale" && !(*given > 0))) {
            return name == "scale" ? "not a number above 0" : "not a number";
        }
        (name == "scale" ? scale_ : offset_) = *given;
        return "";
    }
    if (name == "big-endian") {
        layout_.big_endian = true;
        return "";
    }
    const auto bytes = whole_number(value, 12);
    if (!bytes) {
        return "not a number of bytes";
    }
    layout_.header = static_cast<std::size_t>(*bytes);
    return "";
}

std::string LayoutChoice::make(Layout& layout) const
{
    layout = layout_;
    if (layout.angles.kind == AngleSet::Kind::sweep && layout.angles.closed) {
        return "--closed: the sweep has no angle at its end";
    }
    if (layout.angles.kind == AngleSet::Kind::turn && layout.angles.closed && layout.angles.numerator == most_angles &&
        layout.angles.wave == Wave::full) {
        return "--closed: more than 16777216 angles";
    }
    if (!layout.format->integer && (scale_ || offset_)) {
        return std::string("--") + (scale_ ? "scale" : "offset") + ": " + std::string(layout.format->spelling) +
               " entries hold the sines themselves";
    }
    layout.scale = layout.format->integer ? scale_.value_or(layout.format->scale) : 1;
    layout.offset = layout.format->integer ? offset_.value_or(layout.format->offset) : 0;
    return "";
}

std::string number_text(double value)
{
    char text[40];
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
        for (auto digit = fraction.rbegin(); digit != fraction.rend(); ++digit, rest /= 10) {
            *digit = static_cast<char>('0' + rest % 10);
        }
        text.push_back('.');
        text.append(fraction);
    }
    return text;
}

std::vector<std::string> layout_arguments(const Layout& layout)
{
    std::vector<std::string> arguments;
    if (layout.angles.kind != AngleSet::Kind::sweep || layout.angles != AngleSet::sweep) {
        AngleSet full = layout.angles;
        full.wave = Wave::full;
        full.closed = false;
        if (full != AngleSet::sweep) {
            arguments.push_back("--angles=" + angles_spelling(layout.angles));
        }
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
