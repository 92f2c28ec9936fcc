// The reader of rows of text: plain text, values separated by blanks,
// commas or line ends, as a generator prints them one a line; and CSV, the
// value column of its rows (the one --column names, or the second of
// angle,value rows), with or without a header row, and its angle column
// beside. Lines that start with # are comments in both.
#include "sine_table_check/read/source_table.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace sine_table_check {

namespace {

// Takes an int so that the -1 or other negative value of peek() at the end can be passed without a
// cast; it is no separator.
bool is_separator(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '\f' || c == '\v';
}

// Alternates between a run of separators and one token. Any number of separators may stand
// together, so 1,,2 and 1 2 both give two values, and there is no notion of a row.
SourceTable read_text(SourceText& text)
{
    SourceTable table;
    SourceValues values(table);
    std::string token;
    bool line_start = true;
    for (;;) {
        int c = text.peek();
        while (c >= 0 && is_separator(c)) {
            // Stays true while just blanks have been seen since the line end; a comma or semicolon
            // clears it as a value does. An indented # therefore starts a comment, while in 0.5 #
            // half the # is read as a token and refused as no number.
            line_start = c == '\n' || (line_start && c != ',' && c != ';');
            text.advance();
            c = text.peek();
        }
        if (c < 0) {
            break;
        }
        if (c == '#' && line_start) {
            // Stops before the line end, which the separator loop then takes and so marks a new
            // line.
            while (text.peek() >= 0 && text.peek() != '\n') {
                text.advance();
            }
            continue;
        }
        line_start = false;
        const std::uint32_t line = text.line();
        const std::uint32_t column = text.column();
        // Runs to the next separator, so 12abc is refused as a whole and not read as 12.
        text.read_token(token, [](int d, int) { return !is_separator(d); });
        const auto number = decimal_number(token, true);
        if (!number) {
            SourceText::fail_at(line, column, SourceText::quoted(token) + " is no number");
        }
        values.add_written(*number, line, column);
    }
    if (table.values.empty()) {
        throw SourceError{text.line(), text.column(), "the file holds no value"};
    }
    return table;
}

// A row of a CSV: its fields, unquoted, with the column each starts at.
struct Field {
    std::string text;
    std::uint32_t column;
};

// Splits the text into rows of fields and drops blank rows and comments. The delimiter found in an
// early row stays in force for the later ones, so a single reader has to go through the whole
// file.
class RowReader {
public:
    explicit RowReader(SourceText& text) : text_(text) {}

    // The next row that is not blank nor a comment, or none at the end.
    bool next(std::vector<Field>& fields, std::uint32_t& line)
    {
        for (;;) {
            if (text_.peek() < 0) {
                return false;
            }
            // Noted before the row is read, since a quoted field can run over several lines.
            line = text_.line();
            read_line(fields);
            // read_line leaves at least one field, so fields[0] exists. A line holding just a
            // delimiter has two empty fields and counts as a row.
            const bool blank = fields.size() == 1 && fields[0].text.empty();
            // A first field that was quoted is data even if it starts with #.
            if (!blank && !(fields[0].text.starts_with("#") && !quoted_first_)) {
                return true;
            }
        }
    }

    char delimiter = '\0';

private:
    void read_line(std::vector<Field>& fields)
    {
        constexpr std::size_t longest_line = 1 << 16;
        std::size_t length = 0;
        fields.clear();
        fields.push_back({"", text_.column()});
        bool in_quotes = false;
        quoted_first_ = false;
        for (int c = text_.peek(); c >= 0; c = text_.peek()) {
            // The bound also stops a quote that is never closed, which would otherwise draw the
            // rest of the file into one field.
            if (++length > longest_line) {
                text_.fail_here("a row of more than " + std::to_string(longest_line) + " characters");
            }
            if (c == '"') {
                text_.advance();
                // Inside quotes a doubled quote stands for one: "a""b" gives a"b. A quote on its
                // own switches quoting on or off and is not stored.
                if (in_quotes && text_.peek() == '"') {
                    fields.back().text.push_back('"');
                    text_.advance();
                } else {
                    in_quotes = !in_quotes;
                    quoted_first_ = quoted_first_ || fields.size() == 1;
                }
                continue;
            }
            // A line end inside quotes belongs to the field.
            if (!in_quotes && c == '\n') {
                text_.advance();
                break;
            }
            // The first comma, semicolon or tab outside quotes settles the delimiter. After a
            // semicolon a comma is plain text, so 1;2,5 is split into 1 and 2,5.
            if (!in_quotes && delimiter == '\0' && (c == ',' || c == ';' || c == '\t')) {
                delimiter = static_cast<char>(c);
            }
            if (!in_quotes && c == delimiter) {
                text_.advance();
                fields.push_back({"", text_.column()});
                continue;
            }
            // Drops carriage returns and the blanks before a field's text; those after it go at
            // the end of the row, since a blank within a field has to stay.
            if (c != '\r' && !((c == ' ' || c == '\t') && fields.back().text.empty())) {
                fields.back().text.push_back(static_cast<char>(c));
            }
            text_.advance();
        }
        for (Field& field : fields) {
            while (!field.text.empty() && (field.text.back() == ' ' || field.text.back() == '\t')) {
                field.text.pop_back();
            }
        }
    }

    SourceText& text_;
    bool quoted_first_ = false;
};

// The same test as the one the values go through later, so a first row that is not taken for a
// header consists of readable numbers.
bool is_number(const std::string& field)
{
    return decimal_number(field, true).has_value();
}

// Whether a header's name is that of an angle column, and whether it says
// radians.
bool names_radians(std::string name)
{
    // Setting bit 0x20 makes ASCII capitals small, so Angle_RAD matches. Other characters may
    // change too, which does no harm to a search for three letters.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(c | 0x20); });
    return name.find("rad") != std::string::npos;
}

// Fixes the width, the header and the value column from the first row, then reads each row against
// them.
SourceTable read_csv(SourceText& text, const SourceChoice& choice)
{
    SourceTable table;
    SourceValues values(table);
    RowReader rows(text);
    std::vector<Field> fields;
    std::uint32_t line = 0;
    if (!rows.next(fields, line)) {
        throw SourceError{text.line(), text.column(), "the file holds no row"};
    }
    const std::size_t width = fields.size();
    std::vector<std::string> header;
    // One field that is no number makes the whole first row a header: angle,value is one, 0,0.5 is
    // data.
    if (std::any_of(fields.begin(), fields.end(), [](const Field& field) { return !is_number(field.text); })) {
        for (const Field& field : fields) {
            header.push_back(field.text);
        }
    }
    // The value column: named, numbered from 1, or the only one, or the
    // second of two.
    std::size_t column = width == 2 ? 1 : 0;
    if (!choice.column.empty()) {
        std::size_t number = 0;
        const auto read = std::from_chars(choice.column.data(), choice.column.data() + choice.column.size(), number);
        const auto named = std::find(header.begin(), header.end(), choice.column);
        // A header's name comes before a number, so with a column called 2, --column=2 means that
        // one wherever it stands. A number has to fill the whole option and lie between 1 and
        // width: 3 gives index 2, and 3x is refused.
        if (named != header.end()) {
            column = static_cast<std::size_t>(named - header.begin());
        } else if (read.ptr == choice.column.data() + choice.column.size() && read.ec == std::errc() && number >= 1 &&
                   number <= width) {
            column = number - 1;
        } else {
            std::string names;
            for (const std::string& name : header) {
                names += (names.empty() ? "" : ", ") + name;
            }
            throw SourceError{line, 1,
                              "--column=" + choice.column + " names none of its " + std::to_string(width) + " columns" +
                                  (names.empty() ? "" : " (" + names + ")")};
        }
    } else if (width > 2) {
        throw SourceError{line, 1,
                          "the rows have " + std::to_string(width) + " columns: --column=N or NAME picks the values'"};
    }
    if (!header.empty()) {
        // column is below width, which is also the header's size.
        table.array = header[column];
    }
    // The angles' column: the first, beside the values in the second.
    const bool angled = width == 2 && column == 1;
    if (angled) {
        table.angle_column = header.empty() ? "1" : header[0];
        table.angles_in_radians = names_radians(table.angle_column);
    }
    // Without a header the row already in fields is the first data and must be used before the
    // next is read; with one it is passed over.
    bool first = header.empty();
    for (;;) {
        if (!first && !rows.next(fields, line)) {
            break;
        }
        first = false;
        // Comes before the indexing below, which relies on the row having width fields.
        if (fields.size() != width) {
            throw SourceError{line, 1,
                              "a row of " + std::to_string(fields.size()) + " fields, where the first has " +
                                  std::to_string(width)};
        }
        const Field& field = fields[column];
        const auto number = decimal_number(field.text, true);
        if (!number) {
            SourceText::fail_at(line, field.column, SourceText::quoted(field.text) + " is no number");
        }
        values.add_written(*number, line, field.column);
        if (angled) {
            const auto angle = decimal_number(fields[0].text, true);
            if (!angle) {
                SourceText::fail_at(line, fields[0].column, SourceText::quoted(fields[0].text) + " is no angle");
            }
            // One angle for each value, in the same order, so the two can be matched by index.
            table.angles.push_back(angle->value);
            table.angle_half_units.push_back(angle->half_unit());
        }
    }
    // Reached when the file holds a header and nothing after it.
    if (table.values.empty()) {
        throw SourceError{line, 1, "the file holds no row of values"};
    }
    return table;
}

} // namespace

SourceTable read_rows_source(SourceText& text, sine_table::SourceKind kind, const SourceChoice& choice)
{
    // Rows of plain text have no columns, so the choice is used for CSV alone.
    return kind == sine_table::SourceKind::csv ? read_csv(text, choice) : read_text(text);
}

} // namespace sine_table_check
