/*
 * Feeds the readers a file's text from a block in memory, and turns the spelling of a number into
 * its values and a description of its digits. SourceText keeps the unread bytes between at_ and
 * end_; when they run out, refill moves what is left to the front, reads more and checks it as
 * UTF-8. Its methods advance line_ and column_ along with at_, so that an error can name its
 * place. decimal_number and c_number work on a token alone and give nothing where it is not a
 * number, leaving the error to the caller.
 */
#include "sine_table_check/read/source_text.hpp"

#include "sine_table/text.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace sine_table_check {

namespace {

constexpr std::size_t block_size = 1 << 16;

// The length of the UTF-8 character that starts with byte c, or 0 where no
// character starts so.
std::size_t utf8_length(unsigned char c)
{
    if (c < 0x80) {
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        return 4;
    }
    // Here fall the continuation bytes 80 to BF, C0 and C1, which could only start overlong forms,
    // and F5 upwards, beyond U+10FFFF.
    return 0;
}

// Whether bytes [p, p + n) are one UTF-8 character, as n = utf8_length
// says: continuation bytes, no overlong form, no surrogate, at most
// U+10FFFF.
bool is_utf8_character(const unsigned char* p, std::size_t n)
{
    for (std::size_t k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return false;
        }
    }
    if (n == 3) {
        // After E0 a second byte below A0 would spell a character under U+0800, which two bytes
        // hold; after ED one from A0 on gives a surrogate, as ED A0 80 is U+D800.
        return !(p[0] == 0xE0 && p[1] < 0xA0) && !(p[0] == 0xED && p[1] >= 0xA0);
    }
    if (n == 4) {
        // The same at both ends of four bytes: F0 needs 90 or more to reach U+10000, and F4 must
        // stay below 90 to end at U+10FFFF.
        return !(p[0] == 0xF0 && p[1] < 0x90) && !(p[0] == 0xF4 && p[1] >= 0x90);
    }
    return true;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool equal_ignoring_case(std::string_view text, std::string_view word)
{
    // Setting bit 0x20 makes an ASCII capital small, so word must be given in small letters.
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) { return (a | 0x20) == b; });
}

// What the digits of a decimal number say of it: digits, a point, an
// exponent, from text that holds nothing else.
void describe_digits(std::string_view text, Number& number)
{
    // "0.0500" has 3 significant digits, as zeros count only after the first other digit, 4
    // decimals and last_digit -4. "1.25e-3" has 3 significant digits, decimals -1 for its
    // exponent, and last_digit -3 - 2 = -5.
    bool after_point = false;
    bool seen_nonzero = false;
    int significant = 0;
    int decimals = 0;
    std::size_t k = 0;
    for (; k < text.size() && text[k] != 'e' && text[k] != 'E'; ++k) {
        const char c = text[k];
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (!is_digit(c)) {
            continue;
        }
        seen_nonzero = seen_nonzero || c != '0';
        significant += seen_nonzero ? 1 : 0;
        decimals += after_point ? 1 : 0;
    }
    int exponent = 0;
    // The text must have been accepted as a number before, so that a character is sure to follow
    // the e. from_chars takes no plus sign, hence the step over it.
    if (k < text.size()) {
        (void)std::from_chars(text.data() + k + 1 + (text[k + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    }
    number.whole = !after_point && k == text.size();
    number.significant = significant;
    number.decimals = k < text.size() ? -1 : decimals;
    number.last_digit = exponent - decimals;
}

} // namespace

SourceText::SourceText(std::FILE* file) : file_(file), block_(block_size + 4)
{
    // An empty range makes the first read call refill.
    at_ = end_ = block_.data();
    // Offsets given to skip_to count from where the file stood here, not from its beginning; where
    // the position cannot be told, ftello's -1 becomes 0.
    start_ = std::max<off_t>(ftello(file), 0);
}

bool SourceText::refill()
{
    // What is left of the block, and a character cut by its end, first.
    const std::size_t left = static_cast<std::size_t>(end_ - at_);
    // Kept as a distance from at_, since the move below shifts the bytes that the pointer refers
    // to.
    const std::size_t invalid_offset = invalid_ != nullptr ? static_cast<std::size_t>(invalid_ - at_) : 0;
    // consumed_ is the offset of the block's first byte, so it grows by what was read before at_.
    // It must be updated before at_ is reset.
    consumed_ += static_cast<std::uint64_t>(at_ - block_.data());
    // The ranges may overlap, hence memmove. Pointers into the block taken before a refill no
    // longer fit its contents.
    std::memmove(block_.data(), at_, left + carried_);
    const std::size_t kept = left + carried_;
    const std::size_t got = std::fread(block_.data() + kept, 1, block_size - kept, file_);
    if (std::ferror(file_) != 0) {
        throw SourceError{0, 0, std::strerror(errno)};
    }
    // A short read that is no error means the end of the file, after which a cut character can no
    // longer be completed and counts as invalid.
    const bool at_end = got < block_size - kept;
    at_ = block_.data();
    const char* filled = block_.data() + kept + got;
    invalid_ = invalid_ != nullptr ? block_.data() + invalid_offset : nullptr;
    // Checks the bytes not checked yet; a character that the block cuts is
    // carried to the next, unless the file ends there.
    const auto* p = reinterpret_cast<const unsigned char*>(block_.data() + left);
    const auto* end = reinterpret_cast<const unsigned char*>(filled);
    while (p < end && invalid_ == nullptr) {
        const std::size_t n = utf8_length(*p);
        // At most three bytes are left over here; they stay beyond end_, out of the readers'
        // sight, until the next refill puts the rest behind them.
        if (n > 1 && static_cast<std::size_t>(end - p) < n && !at_end) {
            break;
        }
        if (n == 0 || static_cast<std::size_t>(end - p) < n || !is_utf8_character(p, n)) {
            invalid_ = reinterpret_cast<const char*>(p);
            break;
        }
        p += n;
    }
    // From an invalid byte on nothing more is checked: the whole block is made readable, with
    // invalid_ marking where the bad byte lies.
    if (invalid_ != nullptr) {
        end_ = filled;
        carried_ = 0;
    } else {
        end_ = reinterpret_cast<const char*>(p);
        carried_ = static_cast<std::size_t>(filled - end_);
    }
    return at_ < end_;
}

void SourceText::skip_to(std::uint64_t offset, std::uint32_t line, std::uint32_t column)
{
    const std::uint64_t block_start = consumed_;
    const std::uint64_t block_end = consumed_ + static_cast<std::uint64_t>(end_ - block_.data());
    // Within the block, backwards or forwards, only at_ moves: with the block starting at 65536,
    // offset 65600 is its byte 64. The block's end counts as inside, and the next read then
    // refills as usual.
    if (offset >= block_start && offset <= block_end) {
        at_ = block_.data() + (offset - block_start);
    } else {
        if (fseeko(file_, start_ + static_cast<off_t>(offset), SEEK_SET) != 0) {
            throw SourceError{0, 0, std::strerror(errno)};
        }
        // After a seek the block is empty and starts at offset, and the carried bytes belong to
        // the old place, so they are dropped. offset must be the start of a character, or the next
        // refill finds a stray continuation byte.
        consumed_ = offset;
        at_ = end_ = block_.data();
        carried_ = 0;
        invalid_ = nullptr;
    }
    // The line and column cannot be worked out from an offset, so the caller must know them.
    line_ = line;
    column_ = column;
}

int SourceText::peek_next()
{
    // With one byte left, refill keeps it as the first of the new block, so at_ still points to
    // the current character. -1 means that none follows it.
    if (end_ - at_ < 2 && at_ < end_) {
        (void)refill();
    }
    return end_ - at_ >= 2 ? static_cast<unsigned char>(at_[1]) : -1;
}

std::optional<SourceText::PlainElement> SourceText::plain_element()
{
    // Room for the longest plain element; nearer the block's end, the
    // tokens are read one at a time.
    constexpr std::ptrdiff_t room = 128;
    if (end_ - at_ < room) {
        return std::nullopt;
    }
    const char* p = at_;
    const char* last = at_ + room;
    // The place is tracked in copies, and the members change only on success, so after a nullopt
    // the same text can be read again token by token.
    std::uint32_t line = line_;
    std::uint32_t column = column_;
    for (; p < last && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'); ++p) {
        if (*p == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    const char* sign = p;
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) {
        ++p;
    }
    const char* start = p;
    // Digits, a point, an exponent and its sign, a suffix's letters.
    while (p < last) {
        const char c = *p;
        // A sign counts only after an e. Looking back at p[-1] is within bounds, as a sign at the
        // very start was already passed above. The order of the characters is not checked: "1e" is
        // gathered as it stands, and c_number refuses it.
        const bool part = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == 'f' || c == 'F' ||
                          c == 'u' || c == 'U' || c == 'l' || c == 'L' ||
                          ((c == '-' || c == '+') && (p[-1] == 'e' || p[-1] == 'E'));
        if (!part) {
            break;
        }
        ++p;
    }
    // The comma is required, so the last entry before a brace is left to the slower way, as are
    // "0x1F", whose x stops the run, and ".5", which starts with no digit.
    if (p == start || !(*start >= '0' && *start <= '9') || p >= last || *p != ',') {
        return std::nullopt;
    }
    PlainElement element{{start, static_cast<std::size_t>(p - start)},
                         {sign, static_cast<std::size_t>(p - sign)},
                         negative,
                         line,
                         column + static_cast<std::uint32_t>(start - sign)};
    // From column 5, " -12," has its sign in column 6 and its digits in column 7, and leaves
    // column_ at 6 + 4 = 10, just past the comma.
    column_ = column + static_cast<std::uint32_t>(p + 1 - sign);
    line_ = line;
    at_ = p + 1;
    return element;
}

void SourceText::fail_here(const std::string& what) const
{
    fail_at(line_, column_, what);
}

void SourceText::fail_at(std::uint32_t line, std::uint32_t column, const std::string& what)
{
    // Never returns, so callers need no path for after it.
    throw SourceError{line, column, what};
}

bool SourceText::skip_blanks(bool newlines)
{
    bool passed_line_end = false;
    while (at_ < end_ || refill()) {
        const char* p = at_;
        for (; p < end_; ++p) {
            const char c = *p;
            if (c == '\n' && newlines) {
                ++line_;
                // Zero, because the increment at the end of the loop body makes it 1 for the first
                // character of the new line.
                column_ = 0;
                passed_line_end = true;
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
                break;
            }
            ++column_;
        }
        // Stored before the loop asks for a refill, which keeps only what lies from at_ on.
        at_ = p;
        if (p < end_) {
            break;
        }
    }
    return passed_line_end;
}

std::string SourceText::quoted(std::string_view token)
{
    std::string quoted = sine_table::escaped(token, 40);
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    return quoted;
}

std::string SourceText::hex(unsigned char byte)
{
    constexpr const char* digits = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 15]};
}

double Number::half_unit() const
{
    // "0.25" has last_digit -2, so half a unit is 0.005.
    return 0.5 * std::pow(10.0, last_digit);
}

std::optional<Number> decimal_number(std::string_view text, bool words)
{
    // Declared out here because text may come to view it further down, so it must live to the end
    // of the function.
    std::string digits;
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    if (words) {
        for (const std::string_view word : {"inf", "infinity", "nan"}) {
            if (equal_ignoring_case(text, word)) {
                Number number;
                number.value = word == "nan" ? NAN : INFINITY;
                number.value = negative ? -number.value : number.value;
                number.binary32 = static_cast<float>(number.value);
                number.significant = 0;
                number.decimals = -1;
                return number;
            }
        }
    }
    // Python's underscores between digits.
    if (text.find('_') != std::string_view::npos) {
        for (std::size_t k = 0; k < text.size(); ++k) {
            // An underscore needs a digit on both sides: "1_000" is read as 1000, while "_1", "1_"
            // and "1__0" are refused.
            if (text[k] == '_' && !(k > 0 && is_digit(text[k - 1]) && k + 1 < text.size() && is_digit(text[k + 1]))) {
                return std::nullopt;
            }
        }
        digits.assign(text);
        digits.erase(std::remove(digits.begin(), digits.end(), '_'), digits.end());
        text = digits;
    }
    // The sign was taken off above, and from_chars would accept another minus, as in "--5". It
    // would also read "inf" and "nan", which are allowed only through words.
    if (text.empty() || text.front() == '+' || text.front() == '-' ||
        !(is_digit(text.front()) || text.front() == '.')) {
        return std::nullopt;
    }
    Number number;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number.value);
    // The number must take up the whole text, so "1.5x" is refused although its start can be read.
    if (read.ptr != text.data() + text.size() ||
        (read.ec != std::errc() && read.ec != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    if (read.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value as it was: what strtod gives is an
        // infinity or a zero.
        number.value = text.find_first_of("123456789") < text.find_first_of("eE") &&
                               text.find("e-") == std::string_view::npos && text.find("E-") == std::string_view::npos
                           ? INFINITY
                           : 0.0;
    }
    // Read from the digits again rather than narrowed from value, as rounding twice can end on a
    // neighbouring binary32 value. 1e39 is finite in binary64 but becomes an infinity here.
    const auto read32 = std::from_chars(text.data(), text.data() + text.size(), number.binary32);
    if (read32.ec == std::errc::result_out_of_range) {
        number.binary32 = std::fabs(number.value) > 1 ? INFINITY : 0.0F;
    }
    describe_digits(text, number);
    // The sign is applied last, so that "-0" gives a negative zero.
    if (negative) {
        number.value = -number.value;
        number.binary32 = -number.binary32;
    }
    return number;
}

std::optional<CNumber> c_number(std::string_view text, bool binary32)
{
    CNumber literal;
    Number& number = literal.number;
    // Most tables' literals: a decimal integer of a few digits.
    if (!text.empty() && text.size() <= 9 && text[0] >= '1' && text[0] <= '9') {
        std::uint32_t whole = 0;
        std::size_t k = 0;
        for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
            whole = whole * 10 + static_cast<std::uint32_t>(text[k] - '0');
        }
        if (k == text.size()) {
            number.value = whole;
            number.binary32 = static_cast<float>(whole);
            number.whole = true;
            return literal;
        }
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const bool binary = text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B');
    bool floating = false;
    for (const char c : text) {
        // In hex, e is a digit and only p marks an exponent: 0x1e is the integer 30, while 1e1 is
        // floating.
        floating = floating || c == '.' || (hex ? c == 'p' || c == 'P' : !binary && (c == 'e' || c == 'E'));
    }
    // The suffix: u, l, ll in any order and case for an integer; f or l for
    // a floating literal.
    std::size_t end = text.size();
    // The kind must be known before the suffix is taken off, as the F of 0x1F is a digit and that
    // of 1.0F is not.
    if (floating) {
        if (end > 0 && (text[end - 1] == 'f' || text[end - 1] == 'F')) {
            literal.is_float_suffix = true;
            --end;
        } else if (end > 0 && (text[end - 1] == 'l' || text[end - 1] == 'L')) {
            literal.is_long_suffix = true;
            --end;
        }
    } else {
        while (end > 0 &&
               (text[end - 1] == 'u' || text[end - 1] == 'U' || text[end - 1] == 'l' || text[end - 1] == 'L')) {
            --end;
        }
    }
    std::string_view body = text.substr(0, end);
    if (body.empty()) {
        return std::nullopt;
    }
    if (!floating) {
        int base = 10;
        if (hex || binary) {
            base = hex ? 16 : 2;
            body.remove_prefix(2);
        } else if (body.size() > 1 && body[0] == '0') {
            base = 8;
            body.remove_prefix(1);
        }
        unsigned long long whole = 0;
        const auto read = std::from_chars(body.data(), body.data() + body.size(), whole, base);
        // The body is empty where only a suffix followed the prefix, as in "0xu". An integer too
        // big for unsigned long long is refused, not turned into an infinity.
        if (body.empty() || read.ptr != body.data() + body.size() || read.ec != std::errc()) {
            return std::nullopt;
        }
        number.value = static_cast<double>(whole);
        // Converted from the integer itself, so it is rounded only once.
        number.binary32 = static_cast<float>(whole);
        literal.long_value = static_cast<long double>(whole);
        number.whole = true;
        number.significant = 0;
        return literal;
    }
    const auto format = hex ? std::chars_format::hex : std::chars_format::general;
    if (hex) {
        // from_chars takes hex digits without the 0x: "0x1.8p1" is read as "1.8p1", which is 1.5 *
        // 2 = 3.
        body.remove_prefix(2);
        // A hex floating literal must have its exponent.
        if (body.find_first_of("pP") == std::string_view::npos) {
            return std::nullopt;
        }
    }
    // from_chars would take a minus, but a sign is no part of a C literal; callers handle it
    // apart.
    if (body.empty() || body.front() == '-' || body.front() == '+') {
        return std::nullopt;
    }
    const char* first = body.data();
    const char* last = body.data() + body.size();
    // Out of range, as a compiler takes it: an infinity, or 0 below the
    // least subnormal.
    const bool small = body.find('-') != std::string_view::npos;
    // An f literal is its binary32 value, which is all its reader takes.
    if (literal.is_float_suffix) {
        const auto read = std::from_chars(first, last, number.binary32, format);
        if (read.ptr != last || (read.ec != std::errc() && read.ec != std::errc::result_out_of_range)) {
            return std::nullopt;
        }
        if (read.ec == std::errc::result_out_of_range) {
            number.binary32 = small ? 0.0F : INFINITY;
        }
        // Widened from binary32, so 0.1f has not the same value as 0.1.
        number.value = number.binary32;
    } else {
        const auto read = std::from_chars(first, last, number.value, format);
        if (read.ptr != last || (read.ec != std::errc() && read.ec != std::errc::result_out_of_range)) {
            return std::nullopt;
        }
        if (read.ec == std::errc::result_out_of_range) {
            number.value = small ? 0.0 : INFINITY;
        }
        number.binary32 = static_cast<float>(number.value);
        // The cast above rounds a second time; where binary32 is asked for, the digits are read
        // again straight to it. Out of range, from_chars leaves its target alone, so the limit is
        // set by hand.
        if (binary32 && std::from_chars(first, last, number.binary32, format).ec == std::errc::result_out_of_range) {
            number.binary32 = small ? 0.0F : INFINITY;
        }
    }
    if (literal.is_long_suffix &&
        std::from_chars(first, last, literal.long_value, format).ec == std::errc::result_out_of_range) {
        literal.long_value = small ? 0.0L : static_cast<long double>(INFINITY);
    }
    if (hex) {
        // Hex digits say nothing of how decimals were printed, so there are none to count.
        number.whole = false;
        number.significant = 0;
        number.decimals = -1;
    } else {
        describe_digits(body, number);
    }
    return literal;
}

} // namespace sine_table_check
