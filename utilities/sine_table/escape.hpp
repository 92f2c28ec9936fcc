// Any bytes shown as printable UTF-8, so that each can be told and none
// upsets a terminal or a document: each byte that is not UTF-8, or is part
// of a control character (C0, DEL, C1) or of U+FFFE or U+FFFF, as \xNN, and
// a backslash doubled. Here without taking memory, for diagnostics, which
// the dump prints too and which may be printed where there is none left;
// text.hpp builds strings of it.
#ifndef SINE_TABLE_ESCAPE_HPP
#define SINE_TABLE_ESCAPE_HPP

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace sine_table {

namespace detail {

// The length of the UTF-8 sequence at text[k], with its code point in
// code_point, or 0 where the bytes there are not one: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate or a code point
// beyond U+10FFFF.
constexpr std::size_t utf8_sequence(std::string_view text, std::size_t k, char32_t& code_point)
{
    const auto byte = [&](std::size_t j) { return static_cast<unsigned char>(text[j]); };
    const unsigned lead = byte(k);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || k + length > text.size()) {
        return 0;
    }
    char32_t value = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t j = 1; j < length; ++j) {
        if ((byte(k + j) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(k + j) & 0x3F);
    }
    constexpr std::array<char32_t, 5> least = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
        return 0;
    }
    code_point = value;
    return length;
}

// Characters that XML 1.0 does not allow, or that no one can read: the C0
// and C1 controls, DEL and the two noncharacters U+FFFE and U+FFFF.
constexpr bool shown_as_bytes(char32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0) || code_point == 0xFFFE ||
           code_point == 0xFFFF;
}

} // namespace detail

// The text as it is shown, one piece for each character it shows as one:
// a character, or a byte as \xNN, or a backslash doubled. visit(shown,
// width) for each, with shown valid only for the call.
template <typename Visit>
void for_each_shown_piece(std::string_view text, Visit visit)
{
    for (std::size_t k = 0; k < text.size();) {
        char32_t code_point = 0;
        std::size_t length = detail::utf8_sequence(text, k, code_point);
        if (length == 0 || detail::shown_as_bytes(code_point)) {
            length = length > 1 ? length : 1;
            for (std::size_t j = k; j < k + length; ++j) {
                const auto byte = static_cast<unsigned char>(text[j]);
                const std::array<char, 4> shown = {'\\', 'x', "0123456789ABCDEF"[byte >> 4],
                                                   "0123456789ABCDEF"[byte & 0xF]};
                visit(std::string_view(shown.data(), shown.size()), shown.size());
            }
        } else if (text[k] == '\\') {
            visit(std::string_view("\\\\"), 2);
        } else {
            visit(text.substr(k, length), 1);
        }
        k += length;
    }
}

// Writes text to stream as it is shown, a piece at a time.
void write_escaped(std::FILE* stream, std::string_view text);

} // namespace sine_table

#endif
