// The kinds of file a table is kept in beside bare bytes: source code (a C
// array, a Python or JSON list), rows of text (CSV, one value a line) and
// numpy's .npy, with their spellings for --kind, the extensions that name
// them, and the element types they declare: C's names and numpy's dtypes,
// each the row of a format. The checker reads every kind, make_sintab
// writes every kind, and both spell them alike.
#ifndef SINE_TABLE_SOURCE_KINDS_HPP
#define SINE_TABLE_SOURCE_KINDS_HPP

#include "sine_table/formats.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace sine_table {

enum class SourceKind { binary, c, python, json, csv, text, npy };

// As --kind spells it (binary, c, python, json, csv, text, npy), and in
// words ("a C array").
std::string_view kind_spelling(SourceKind kind);
std::string_view kind_words(SourceKind kind);

// The kind spelled so, or none.
std::optional<SourceKind> kind_named(std::string_view spelling);

// Every spelling, as a message lists them: "binary, c, ... or npy".
std::string_view kind_spellings();

// The kind a file's name says by its extension (.h, .c, .hpp, .py, .csv,
// .txt, .json, .npy, ...), or none.
std::optional<SourceKind> kind_of_name(std::string_view path);

// The format that a C element type stores its values in ("int16_t",
// "q15_t", "unsigned char", "float", "_Float16"), or none: a typedef of the
// project's own, or a type of no format here (long, int64_t). Words of a
// type that takes more than one ("unsigned short int") are given joined by
// single spaces.
const Format* format_of_c_type(std::string_view type);

// The C type make_sintab declares a format's array with: "int16_t",
// "float", "_Float16"; int32_t for int24 and uint32_t for uint24, whose
// values it holds; none for bfloat16, which C has no standard type for.
std::string_view c_type_of(const Format& format);

// The format of a numpy dtype as code names it ("np.int16", "int16",
// "float32", "'<i2'", "f4"), and whether it is big-endian, or none.
struct Dtype {
    const Format* format;
    bool big_endian;
};
std::optional<Dtype> dtype_named(std::string_view name);

// numpy's descr of a format in that byte order ("<i2", "|u1", ">f4"), or ""
// where numpy has none (bfloat16, the 24-bit integers).
std::string dtype_descr(const Format& format, bool big_endian);

// A value held by the format as a C compiler or numpy stores a binary64
// value in it: to nearest for a floating-point format, past its largest
// finite value to an infinity; truncated toward zero for an integer
// format, and wrapped modulo 2^bits where that is out of range (what GCC
// does for a whole number; for a fraction out of range C leaves it
// undefined, and this is what x86-64 gives for one in int64's range).
double stored_in(const Format& format, double value);

// The fewest significant digits of a value of the format that a compiler
// or parser turns back into the same value, whether it converts them
// straight to the format or to binary64 first: "0.0122715384", "1", "-0",
// "1e-45"; an integer's digits whole.
std::string round_trip_digits(const Format& format, double value);

} // namespace sine_table

#endif
