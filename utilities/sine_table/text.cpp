/*
 * Turns bytes into text for people by gathering the pieces that for_each_shown_piece hands out,
 * whole or with the middle left out. The shortening form adds up the widths first, and copies
 * pieces one by one only where they are too wide together.
 */
#include "sine_table/text.hpp"

#include "sine_table/escape.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace sine_table {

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
    for_each_shown_piece(text, [&](std::string_view shown, std::size_t /*width*/) { out += shown; });
    return out;
}

std::string escaped(std::string_view text, std::size_t width)
{
    std::size_t total = 0;
    for_each_shown_piece(text, [&](std::string_view /*shown*/, std::size_t piece_width) { total += piece_width; });
    if (total <= width) {
        return escaped(text);
    }
    std::vector<Piece> all;
    for_each_shown_piece(text, [&](std::string_view shown, std::size_t piece_width) {
        all.push_back({std::string(shown), piece_width});
    });
    // As many pieces from each end as fit beside the ellipsis, the first
    // half of the room for the start.
    const std::size_t room = width > 0 ? width - 1 : 0;
    std::string start;
    std::size_t used = 0;
    std::size_t first = 0;
    // The start gets the odd character: a width of 10 leaves a room of 9, so 5 for the start and
    // up to 4 for the end.
    for (; first < all.size() && used + all[first].width <= (room + 1) / 2; ++first) {
        start += all[first].shown;
        used += all[first].width;
    }
    std::size_t last = all.size();
    // used carries on from the start, so room that a wide escape could not fill there goes to the
    // end.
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
