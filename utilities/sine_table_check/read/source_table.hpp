// A table kept as source, read from its text: the one array of numbers in
// a C file (or the one --array names), the list of a Python or JSON file,
// the value column of a CSV, the values of plain text, the array of a
// .npy; each entry as the program that declares it stores it, with the
// line it is on, and what the text says beside the values: the element
// type declared and the size, how many digits were printed, the angles of
// a CSV's other column.
//
// Each reader (source_c.cpp, source_lists.cpp, source_rows.cpp,
// source_npy.cpp) reads one kind; read_source picks the kind from the text
// where it is not given, and the format where no type is declared.
#ifndef SINE_TABLE_CHECK_READ_SOURCE_TABLE_HPP
#define SINE_TABLE_CHECK_READ_SOURCE_TABLE_HPP

#include "sine_table/formats.hpp"
#include "sine_table/source_kinds.hpp"
#include "sine_table_check/read/source_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sine_table_check {

// What picks the table out of its file: --array, --column.
struct SourceChoice {
    std::string array;
    std::string column;
};

// A value that the declared type cannot hold as written: one out of its
// range, or a fraction in an integer type; what the compiler stores.
struct NotHeld {
    std::size_t entry;
    std::uint32_t line;
    std::string written;
    double stored;
    bool out_of_range;
};

// How the decimals were printed: with so many after the point ("%.6f"),
// or so many significant digits ("%.9g").
struct Printed {
    bool fixed;
    int digits;
};

struct SourceTable {
    sine_table::SourceKind kind = sine_table::SourceKind::text;
    // The array's, list's or column's name, where it has one.
    std::string array;
    // The element type as the text declares it ("int16_t", "np.int16",
    // "<i2"), or "" where it declares none; and its format, or where there
    // is none the format the values suggest.
    std::string type;
    const sine_table::Format* format = nullptr;
    bool declared = false;
    // Each entry as stored in format (or, where no type is declared, as
    // binary64, with its digits straight to binary32 beside it, in
    // binary32), and its line (0 where it has none, as in a .npy).
    std::vector<double> values;
    std::vector<float> binary32;
    std::vector<std::uint32_t> lines;
    // A C array's declared size, where it is bigger than its initialiser,
    // whose missing entries the compiler fills with zeros (values holds
    // them), and how many the initialiser gives.
    std::optional<std::size_t> declared_size;
    std::size_t initialised = 0;
    // The values the type cannot hold: the first few, and how many.
    std::vector<NotHeld> not_held;
    std::size_t not_held_count = 0;
    // Whether any value is written as a decimal, and how they were printed:
    // each with the same decimals after the point, or to at most so many
    // significant digits.
    bool decimals = false;
    bool same_decimals = true;
    int decimals_after_point = -2;
    int most_significant = 0;
    std::optional<Printed> printed;
    // A CSV's angle column: its name, its values in degrees (or radians,
    // where its name says so) and half a unit of each one's last digit.
    std::string angle_column;
    bool angles_in_radians = false;
    std::vector<double> angles;
    std::vector<double> angle_half_units;

    [[nodiscard]] std::size_t count() const
    {
        return values.size();
    }
};

// The most entries read from source: 2^24, the largest tables made.
inline constexpr std::size_t most_source_entries = std::size_t{1} << 24;

// Whether bytes, the first of a file, are text: UTF-8 with no NUL and no
// control character but tabs and line ends; those of a .npy are not.
bool looks_like_text(const unsigned char* bytes, std::size_t size, bool whole);

// The kind of source the first bytes of a text file are: C, Python, JSON,
// CSV or plain text.
sine_table::SourceKind kind_of_text(const unsigned char* bytes, std::size_t size);

// Whether the first bytes are those of a .npy.
bool is_npy(const unsigned char* bytes, std::size_t size);

// Reads the table of that kind from file, or throws a SourceError. Where
// the file is mapped, mapped is its text from where file reads on, which a
// large initialiser of plain numbers is read from on several threads.
SourceTable read_source(std::FILE* file, sine_table::SourceKind kind, const SourceChoice& choice,
                        std::string_view mapped = {});

// The readers of each kind.
SourceTable read_c_source(SourceText& text, const SourceChoice& choice, std::string_view mapped);
SourceTable read_list_source(SourceText& text, sine_table::SourceKind kind, const SourceChoice& choice);
SourceTable read_rows_source(SourceText& text, sine_table::SourceKind kind, const SourceChoice& choice);
SourceTable read_npy_source(std::FILE* file);

// The entries read so far, as every reader keeps them: appends a value
// and its line, or fails where there are more than most_source_entries.
class SourceValues {
public:
    explicit SourceValues(SourceTable& table) : table_(table) {}

    // Makes room for so many, where the declaration says how many.
    void expect(std::size_t count);

    // A value of the declared format, as stored (after conversion).
    void add_stored(double value, std::uint32_t line);

    // A value written as the number's digits say, where no type is declared
    // (or where the type is a list's, stored by conversion from binary64).
    void add_written(const Number& number, std::uint32_t line, std::uint32_t column);

    // A value that a declared type (of format) holds as a C compiler or
    // numpy converts number's to it, noting one it cannot hold.
    void add_converted(const sine_table::Format& format, double value, const Number& number, std::string_view written,
                       std::uint32_t line, std::uint32_t column);

private:
    void count_one(std::uint32_t line, std::uint32_t column);
    void note_digits(const Number& number);

    SourceTable& table_;
};

// Settles what the values leave open once all are read: the format the
// values suggest where none is declared, and how the decimals were
// printed.
void settle_source(SourceTable& table);

} // namespace sine_table_check

#endif
