// The text of a table kept as source, read a character at a time, a block
// at a time from its file, so that a file of any size is read in bounded
// memory: each character's line and column, where a message names it, and
// the numbers written in it, as C, Python, JSON and printf write them,
// with what their digits say (whole or not, how many were printed).
//
// What is wrong with the text is thrown as a SourceError, with the line
// and column it is at, and the run says it and ends (status 2).
#ifndef SINE_TABLE_CHECK_READ_SOURCE_TEXT_HPP
#define SINE_TABLE_CHECK_READ_SOURCE_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sine_table_check {

struct SourceError {
    std::uint32_t line;
    std::uint32_t column;
    std::string what;
};

// The longest number read: binary64's least subnormal, written out in
// full, takes 767 significant digits.
inline constexpr std::size_t longest_number = 1100;

class SourceText {
public:
    explicit SourceText(std::FILE* file);

    // The character here, or -1 at the end; the one after it.
    [[nodiscard]] int peek()
    {
        return at_ < end_ || refill() ? static_cast<unsigned char>(*at_) : -1;
    }
    [[nodiscard]] int peek_next();

    // Steps past the character here.
    void advance()
    {
        const auto c = static_cast<unsigned char>(*at_);
        if (c >= 0x80 && at_ == invalid_) {
            fail_here("byte \\x" + hex(c) + " is not UTF-8 text: the file is not text (--kind=binary reads its bytes)");
        }
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column_;
        }
        ++at_;
    }

    // Whether the character here is c, and if so steps past it.
    bool take(int c)
    {
        if (peek() == c) {
            advance();
            return true;
        }
        return false;
    }

    [[nodiscard]] std::uint32_t line() const
    {
        return line_;
    }

    // How many bytes of the file are read past so far.
    [[nodiscard]] std::uint64_t offset() const
    {
        return consumed_ + static_cast<std::uint64_t>(at_ - block_.data());
    }

    // Goes on from that offset in the file, which is at that line and
    // column: past what another reader has read of the same text.
    void skip_to(std::uint64_t offset, std::uint32_t line, std::uint32_t column);
    [[nodiscard]] std::uint32_t column() const
    {
        return column_;
    }

    [[noreturn]] void fail_here(const std::string& what) const;
    [[noreturn]] static void fail_at(std::uint32_t line, std::uint32_t column, const std::string& what);

    // Skips blanks: spaces, tabs, returns and, where newlines is set, line
    // ends; returns whether it passed a line end.
    bool skip_blanks(bool newlines);

    // Reads the characters of a token while is_part(c, last) says they are
    // of it (last is the one before c, or 0), into text; a token longer than
    // longest_number is refused where it starts. The characters in the block are taken a
    // run at a time.
    template <typename IsPart>
    void read_token(std::string& text, IsPart is_part)
    {
        text.clear();
        int last = 0;
        const std::uint32_t line = line_;
        const std::uint32_t column = column_;
        auto too_long = [&] {
            fail_at(line, column, "a token of more than " + std::to_string(longest_number) + " characters");
        };
        for (;;) {
            const char* p = at_;
            while (p < end_) {
                const auto c = static_cast<unsigned char>(*p);
                if (c >= 0x80 || c == '\n' || !is_part(c, last)) {
                    break;
                }
                last = c;
                ++p;
            }
            const auto run = static_cast<std::size_t>(p - at_);
            if (text.size() + run > longest_number) {
                too_long();
            }
            text.append(at_, run);
            column_ += static_cast<std::uint32_t>(run);
            at_ = p;
            if (p == end_) {
                if (!refill()) {
                    return;
                }
                continue;
            }
            // A character of more than a byte, or a line end: one at a time.
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x80 || !is_part(c, last)) {
                return;
            }
            if (text.size() == longest_number) {
                too_long();
            }
            advance();
            text.push_back(static_cast<char>(c));
            last = c;
        }
    }

    // Where the text here is blanks and line ends, then a number of digits
    // with a sign, a point, an exponent and a suffix, then a comma, all in
    // the block: the number, its sign and where it is, and the text steps
    // past the comma. Else none, and nothing is read. (The views last
    // until the next read.)
    struct PlainElement {
        std::string_view number;
        std::string_view written;
        bool negative;
        std::uint32_t line;
        std::uint32_t column;
    };
    std::optional<PlainElement> plain_element();

    // A token as a message quotes it, shortened.
    static std::string quoted(std::string_view token);

private:
    bool refill();
    static std::string hex(unsigned char byte);

    std::FILE* file_;
    std::vector<char> block_;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    // The first byte of the block that is not UTF-8, or null; and the
    // bytes of a character cut by the block's end, carried to the next.
    const char* invalid_ = nullptr;
    std::size_t carried_ = 0;
    // Where the file was when the text began, and the bytes of it read
    // before the block's first.
    off_t start_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
};

// A token of source, as the readers of C and of lists split the text: a
// name (an identifier, a keyword, a dotted name), a number, a string or
// character literal, or a punctuator; where it starts.
struct SourceToken {
    enum Kind { end, name, number, literal, punctuator } kind = end;
    std::string text;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    [[nodiscard]] bool is(char c) const
    {
        return kind == punctuator && text.size() == 1 && text[0] == c;
    }
};

// The characters a name starts with, and those of the rest of it.
inline bool is_name_start(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool is_name_part(int c)
{
    return is_name_start(c) || (c >= '0' && c <= '9');
}

// The brackets open in a text, (, [ and {, each the token that opened it:
// one that closes must close the last, and the text must end with none
// open. Token is a reader's token: its text, line and column, is(c), and
// its kind end at the end of the text.
template <typename Token>
class OpenBrackets {
public:
    void push(const Token& token)
    {
        open_.push_back(token);
    }
    [[nodiscard]] std::size_t size() const
    {
        return open_.size();
    }
    [[nodiscard]] bool empty() const
    {
        return open_.empty();
    }

    // Closes the last with token, a ), ] or }, or fails where it does not
    // close it.
    void close(const Token& token)
    {
        const char opening = token.is(')') ? '(' : token.is(']') ? '[' : '{';
        if (open_.empty()) {
            SourceText::fail_at(token.line, token.column, "a " + token.text + " with no " + opening + " before it");
        }
        const Token& last = open_.back();
        if (!last.is(opening)) {
            std::string what = "a " + token.text;
            what += " where the " + last.text + " of line " + std::to_string(last.line) + ", column " +
                    std::to_string(last.column) + " is open";
            SourceText::fail_at(token.line, token.column, what);
        }
        open_.pop_back();
    }

    [[noreturn]] void fail_unclosed() const
    {
        const Token& last = open_.back();
        SourceText::fail_at(last.line, last.column, "the " + last.text + " here is never closed");
    }

    // Reads tokens with next() until the brackets open are depth again.
    template <typename Next>
    void skip_to(std::size_t depth, Next next)
    {
        while (open_.size() > depth) {
            const Token token = next();
            if (token.kind == Token::end) {
                fail_unclosed();
            }
            if (token.is('(') || token.is('[') || token.is('{')) {
                open_.push_back(token);
            } else if (token.is(')') || token.is(']') || token.is('}')) {
                close(token);
            }
        }
    }

private:
    std::vector<Token> open_;
};

// A number as the text writes it, with what its digits say.
struct Number {
    // Its value rounded to binary64, and its digits rounded straight to
    // binary32 (as strtof and a C compiler's "f" suffix round them).
    double value = 0;
    float binary32 = 0;
    // Written whole: no point, no exponent.
    bool whole = false;
    // The significant digits written, from the first that is not 0 to the
    // last, and the digits after the point, or -1 with an exponent.
    int significant = 0;
    int decimals = 0;
    // The power of ten of the last digit written: -3 for 0.125, 2 for 1e2.
    int last_digit = 0;

    // Half a unit of the last digit written.
    [[nodiscard]] double half_unit() const;
};

// A decimal number as Python, JSON, a CSV cell or printf write it: a sign,
// digits with a point and an exponent, Python's underscores, "inf" and
// "nan" (where words is set); or none.
std::optional<Number> decimal_number(std::string_view text, bool words);

// A C literal: decimal, octal, hex or binary integers with U and L
// suffixes, decimal and hex floating literals with f, F, l and L, as a C
// compiler reads them; its suffix's type, for a floating literal.
struct CNumber {
    Number number;
    bool is_float_suffix = false;
    bool is_long_suffix = false;
    long double long_value = 0;
};
// Its binary32 and long double values are worked out only where the
// literal's suffix asks for them or binary32 is set (long_value only for an
// l or L suffix).
std::optional<CNumber> c_number(std::string_view text, bool binary32 = true);

} // namespace sine_table_check

#endif
