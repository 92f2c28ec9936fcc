/*
 * Maps the names that options, files and code give to table kinds and element types onto
 * SourceKind values and Format rows, through constant tables searched from the top. kind_named,
 * kind_of_name, format_of_c_type and dtype_named read such names and answer none where nothing
 * matches; c_type_of and dtype_descr go the other way. stored_in works out what a format holds of
 * a binary64 value, and round_trip_digits depends on it, through reads_back, to test whether
 * candidate digits return the same value. The only state built at run time is the list that
 * kind_spellings makes on its first call.
 */
#include "sine_table/source_kinds.hpp"

#include "sine_table/rounding.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace sine_table {

namespace {

struct KindRow {
    SourceKind kind;
    std::string_view spelling;
    std::string_view words;
};

// Rows stand in the order of SourceKind's enumerators, because kind_spelling and kind_words index
// by the enum's value; a new kind goes in the same place in both.
constexpr std::array<KindRow, 7> kinds = {{
    {SourceKind::binary, "binary", "bare bytes"},
    {SourceKind::c, "c", "a C array"},
    {SourceKind::python, "python", "a Python list"},
    {SourceKind::json, "json", "a JSON list"},
    {SourceKind::csv, "csv", "CSV"},
    {SourceKind::text, "text", "text"},
    {SourceKind::npy, "npy", "numpy's .npy"},
}};

struct Extension {
    std::string_view ending;
    SourceKind kind;
};

// Each ending starts with its only dot, so at most one row fits a path and their order is free:
// "x.hh" does not end in ".h". Case counts, so ".CSV" names no kind.
constexpr std::array<Extension, 15> extensions = {{
    {".h", SourceKind::c},
    {".c", SourceKind::c},
    {".hpp", SourceKind::c},
    {".hh", SourceKind::c},
    {".hxx", SourceKind::c},
    {".cpp", SourceKind::c},
    {".cc", SourceKind::c},
    {".cxx", SourceKind::c},
    {".inc", SourceKind::c},
    {".ino", SourceKind::c},
    {".py", SourceKind::python},
    {".json", SourceKind::json},
    {".csv", SourceKind::csv},
    {".txt", SourceKind::text},
    {".npy", SourceKind::npy},
}};

// C's names of the element types, each with the format it stores: the
// fixed-width ones, CMSIS's fixed-point ones, the kernel's and Arduino's
// short names, and the standard ones of the usual 64-bit ABIs.
struct TypeRow {
    std::string_view name;
    // A spelling for format_named to look up. dtype_named passes the result on untested, so it has
    // to be one that names a format.
    std::string_view format;
};

// Order matters to c_type_of, which takes the first row that fits: "float" has to stay ahead of
// "float32_t" to be the name written for binary32.
constexpr std::array<TypeRow, 41> c_types = {{
    {"int8_t", "int8"},
    {"signed char", "int8"},
    {"char", "int8"},
    {"s8", "int8"},
    {"int8", "int8"},
    {"q7_t", "q7"},
    {"uint8_t", "uint8"},
    {"unsigned char", "uint8"},
    {"u8", "uint8"},
    {"uint8", "uint8"},
    {"byte", "uint8"},
    {"int16_t", "int16"},
    {"short", "int16"},
    {"signed short", "int16"},
    {"s16", "int16"},
    {"int16", "int16"},
    {"q15_t", "q15"},
    {"uint16_t", "uint16"},
    {"unsigned short", "uint16"},
    {"u16", "uint16"},
    {"uint16", "uint16"},
    {"int32_t", "int32"},
    {"int", "int32"},
    {"signed", "int32"},
    {"signed int", "int32"},
    {"s32", "int32"},
    {"int32", "int32"},
    {"q31_t", "q31"},
    {"uint32_t", "uint32"},
    {"unsigned", "uint32"},
    {"unsigned int", "uint32"},
    {"u32", "uint32"},
    {"uint32", "uint32"},
    {"float", "binary32"},
    {"float32_t", "binary32"},
    {"double", "binary64"},
    {"float64_t", "binary64"},
    {"_Float16", "binary16"},
    {"__fp16", "binary16"},
    {"float16_t", "binary16"},
    {"__bf16", "bfloat16"},
}};

// numpy's names of its types, and the descr letters and widths of each.
constexpr std::array<TypeRow, 22> numpy_types = {{
    {"int8", "int8"},        {"byte", "int8"},       {"uint8", "uint8"},      {"ubyte", "uint8"},
    {"int16", "int16"},      {"short", "int16"},     {"uint16", "uint16"},    {"ushort", "uint16"},
    {"int32", "int32"},      {"intc", "int32"},      {"uint32", "uint32"},    {"uintc", "uint32"},
    {"float16", "binary16"}, {"half", "binary16"},   {"float32", "binary32"}, {"single", "binary32"},
    {"float64", "binary64"}, {"double", "binary64"}, {"float", "binary64"},   {"float_", "binary64"},
    {"i", "int32"},          {"f", "binary32"},
}};

bool ends_with(std::string_view text, std::string_view end)
{
    // The size test comes first, since the subtraction would wrap for a text shorter than its
    // ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The format that stores entries of so many bytes, integer ('i', 'u') or
// floating point ('f'), as a descr's letter and width say.
const Format* format_of_descr(char letter, int bytes)
{
    for (const Format& format : all_formats()) {
        // A nonzero offset marks an unsigned format. Requiring storage to equal spelling passes
        // over formats kept in another one's storage, so that a plain integer descr finds the
        // plain integer.
        const bool letter_fits = letter == 'f' ? !format.integer
                                               : format.integer && (letter == 'u') == (format.offset != 0) &&
                                                     format.storage == format.spelling;
        // bfloat16 is as wide as binary16 and also floating point, so it is ruled out by name.
        if (letter_fits && format.bytes == static_cast<std::size_t>(bytes) &&
            (format.integer || format.spelling != "bfloat16")) {
            return &format;
        }
    }
    return nullptr;
}

// The integer held in bits bits, wrapped: two's complement where signed.
double wrapped(double whole, int bits, bool is_signed)
{
    // Converting a double outside int64's range is undefined, so those, infinities included,
    // become the least int64, whose low bits are all zero: at 32 bits or fewer the result is 0.
    const std::int64_t integer =
        std::fabs(whole) < 0x1p63 ? static_cast<std::int64_t>(whole) : std::numeric_limits<std::int64_t>::min();
    const auto raw = static_cast<std::uint64_t>(integer);
    // Shifting a 64-bit one by 64 would be undefined, hence the separate case.
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t low = raw & mask;
    // With the top bit set, the value lies 2^bits lower: 200 in 8 signed bits gives 200 - 256 =
    // -56. Unsigned, 300 keeps its low 8 bits, 44.
    if (is_signed && bits < 64 && (low >> (bits - 1)) != 0) {
        return static_cast<double>(static_cast<std::int64_t>(low) - (std::int64_t{1} << bits));
    }
    return static_cast<double>(low);
}

// The digits of value with so many significant ones, as %.*g gives them.
std::string digits_of(double value, int precision)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    return {text, written.ptr};
}

bool reads_back(const Format& format, const std::string& digits, double value)
{
    double parsed = 0;
    (void)std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The signs are compared apart because -0 == 0, and "0" must not pass for -0.
    if (stored_in(format, parsed) != value || std::signbit(stored_in(format, parsed)) != std::signbit(value)) {
        return false;
    }
    // Digits read as binary64 and then narrowed are rounded twice, and can land on another float
    // than digits read straight to float; both ways have to give value. The test is by address, so
    // a copy of binary32_format would skip it.
    if (&format == &binary32_format) {
        float direct = 0;
        (void)std::from_chars(digits.data(), digits.data() + digits.size(), direct);
        return static_cast<double>(direct) == value;
    }
    return true;
}

} // namespace

std::string_view kind_spelling(SourceKind kind)
{
    return kinds[static_cast<std::size_t>(kind)].spelling;
}

std::string_view kind_words(SourceKind kind)
{
    return kinds[static_cast<std::size_t>(kind)].words;
}

std::optional<SourceKind> kind_named(std::string_view spelling)
{
    for (const KindRow& row : kinds) {
        if (row.spelling == spelling) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::string_view kind_spellings()
{
    // Built once and kept, so the view returned stays valid after the call.
    static const std::string spellings = [] {
        std::string list;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            list += k == 0 ? "" : k + 1 == kinds.size() ? " or " : ", ";
            list += kinds[k].spelling;
        }
        return list;
    }();
    return spellings;
}

std::optional<SourceKind> kind_of_name(std::string_view path)
{
    for (const Extension& extension : extensions) {
        // Something other than a slash must precede the extension: ".csv" and "tables/.csv" are
        // names without one.
        if (ends_with(path, extension.ending) && path.size() > extension.ending.size() &&
            path[path.size() - extension.ending.size() - 1] != '/') {
            return extension.kind;
        }
    }
    return std::nullopt;
}

const Format* format_of_c_type(std::string_view type)
{
    for (const TypeRow& row : c_types) {
        if (row.name == type) {
            return format_named(row.format);
        }
    }
    return nullptr;
}

std::string_view c_type_of(const Format& format)
{
    const std::string_view storage = format.storage;
    // c_types has no row for the 24-bit storages, so they are answered before the search.
    if (storage == "int24") {
        return "int32_t";
    }
    if (storage == "uint24") {
        return "uint32_t";
    }
    if (format.spelling == "bfloat16") {
        return "";
    }
    for (const TypeRow& row : c_types) {
        if (row.format == storage && (row.name.ends_with("_t") || row.name == "float" || row.name == "double")) {
            return row.name;
        }
    }
    return "";
}

std::optional<Dtype> dtype_named(std::string_view name)
{
    // np.int16, numpy.int16, 'int16', "<i2"
    for (const std::string_view prefix : {"np.", "numpy."}) {
        if (name.starts_with(prefix)) {
            name.remove_prefix(prefix.size());
        }
    }
    // At least two characters, or a lone quote would count as both its opening and its closing
    // one.
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front()) {
        name = name.substr(1, name.size() - 2);
    }
    bool big_endian = false;
    // Taken off after the quotes, which enclose it: "'>i2'" becomes ">i2", then "i2" with
    // big_endian set. Any other mark, or none, leaves it false.
    if (!name.empty() && (name.front() == '<' || name.front() == '>' || name.front() == '|' || name.front() == '=')) {
        big_endian = name.front() == '>';
        name.remove_prefix(1);
    }
    // C's table would not do here: "float" is binary64 to numpy and binary32 in C, and "byte" is
    // int8 here but uint8 there.
    for (const TypeRow& row : numpy_types) {
        if (row.name == name) {
            return Dtype{format_named(row.format), big_endian};
        }
    }
    if (name.size() == 2 && (name[0] == 'i' || name[0] == 'u' || name[0] == 'f') && name[1] >= '1' && name[1] <= '8') {
        if (const Format* format = format_of_descr(name[0], name[1] - '0')) {
            return Dtype{format, big_endian};
        }
    }
    return std::nullopt;
}

std::string dtype_descr(const Format& format, bool big_endian)
{
    if (format.spelling == "bfloat16" || format.bytes == 3) {
        return "";
    }
    // Fixed-point formats are described as plain integers too, for a descr carries no scale.
    const char letter = !format.integer ? 'f' : format.offset != 0 ? 'u' : 'i';
    const char order = format.bytes == 1 ? '|' : big_endian ? '>' : '<';
    return {order, letter, static_cast<char>('0' + format.bytes)};
}

double stored_in(const Format& format, double value)
{
    if (std::isnan(value)) {
        return format.integer ? 0 : value;
    }
    if (!format.integer) {
        if (&format == &binary32_format) {
            return static_cast<float>(value);
        }
        if (format.precision == 53 || std::isinf(value)) {
            return value;
        }
        const double rounded = round_to(format, value);
        // The largest finite value, (2 - 2^(1 - p)) * 2^emax, and past it
        // (by half an ulp or more) infinity.
        const int largest_exponent = 1 - format.least_exponent;
        // With precision 11 and least_exponent -14, largest_exponent is 15 and this is (2 - 2^-10)
        // * 2^15 = 65504; a value rounded to 65536 then becomes an infinity of its own sign.
        const double largest = std::ldexp(2 - std::ldexp(1.0, 1 - format.precision), largest_exponent);
        return std::fabs(rounded) > largest ? std::copysign(INFINITY, value) : rounded;
    }
    // Truncated before the range test, so a fraction just past the last integer still fits: 127.9
    // is 127 where most is 127.
    const double whole = std::trunc(value);
    if (whole >= format.least && whole <= format.most) {
        // Adding 0.0 turns the -0 that truncating -0.4 leaves into +0, as integers have no
        // negative zero.
        return whole + 0.0;
    }
    return wrapped(whole, static_cast<int>(8 * format.bytes), format.least < 0);
}

std::string round_trip_digits(const Format& format, double value)
{
    if (format.integer) {
        // Integers of up to 17 digits come out whole at this precision, without an exponent.
        return digits_of(value, 17);
    }
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    }
    if (format.precision == 53) {
        char text[64];
        return {text, std::to_chars(text, text + sizeof text, value).ptr};
    }
    if (&format == &binary32_format) {
        char text[64];
        std::string shortest(text, std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr);
        // The shortest digits are sure to return the float only when parsed as a float; where
        // going through binary64 misses it, the search below takes over.
        if (reads_back(format, shortest, value)) {
            return shortest;
        }
    }
    // Precision grows from 1, so the first digits that read back are the fewest. value must be one
    // the format holds, or none will.
    for (int precision = 1; precision < 17; ++precision) {
        std::string digits = digits_of(value, precision);
        if (reads_back(format, digits, value)) {
            return digits;
        }
    }
    // 17 significant digits identify any binary64 value, so no test is needed.
    return digits_of(value, 17);
}

} // namespace sine_table
