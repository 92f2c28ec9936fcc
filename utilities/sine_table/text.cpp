#include "sine_table/text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace sine_table {

namespace {

// The length of the UTF-8 sequence at text[k], with its code point in
// code_point, or 0 where the bytes there are not one: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate or a code point
// beyond U+10FFFF.
std::size_t utf8_sequence(std::string_view text, std::size_t k, char32_t& code_point)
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
bool shown_as_bytes(char32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0) || code_point == 0xFFFE ||
           code_point == 0xFFFF;
}

// The text as it is shown, one piece for each character it shows as one:
// a character, or a byte as \xNN, or a backslash doubled. visit(shown,
// width) for each, with shown valid only for the call.
template <typename Visit>
void for_each_piece(std::string_view text, Visit visit)
{
    for (std::size_t k = 0; k < text.size();) {
        char32_t code_point = 0;
        std::size_t length = utf8_sequence(text, k, code_point);
        if (length == 0 || shown_as_bytes(code_point)) {
            length = std::max<std::size_t>(length, 1);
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

} // namespace

void write_escaped(std::FILE* stream, std::string_view text)
{
    for_each_piece(text, [stream](std::string_view shown, std::size_t) {
        (void)std::fwrite(shown.data(), 1, shown.size(), stream);
    });
}

namespace {

struct Piece {
    std::string shown;
    std::size_t width;
};

} // namespace

std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for_each_piece(text, [&](std::string_view shown, std::size_t /*width*/) { out += shown; });
    return out;
}

std::string escaped(std::string_view text, std::size_t width)
{
    std::size_t total = 0;
    for_each_piece(text, [&](std::string_view /*shown*/, std::size_t piece_width) { total += piece_width; });
    if (total <= width) {
        return escaped(text);
    }
    std::vector<Piece> all;
    for_each_piece(text, [&](std::string_view shown, std::size_t piece_width) {
        all.push_back({std::string(shown), piece_width});
    });
    // As many pieces from each end as fit beside the ellipsis, the first
    // half of the room for the start.
    const std::size_t room = width > 0 ? width - 1 : 0;
    std::string start;
    std::size_t used = 0;
    std::size_t first = 0;
    for (; first < all.size() && used + all[first].width <= (room + 1) / 2; ++first) {
        start += all[first].shown;
        used += all[first].width;
    }
    std::size_t last = all.size();
    while (last > first && used + all[last - 1].width <= room) {
        --last;
        used += all[last].width;
    }
    std::string out = start + "\u2026";
    for (std::size_t k = last; k < all.size(); ++k) {
        out += all[k].shown;
    }
    return out;
}

} // namespace sine_table
