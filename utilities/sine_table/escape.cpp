/*
 * Passes each escaped piece straight to stdio.
 */
#include "sine_table/escape.hpp"

namespace sine_table {

void write_escaped(std::FILE* stream, std::string_view text)
{
    // A failed write shows only in the stream's error flag.
    for_each_shown_piece(text, [stream](std::string_view shown, std::size_t) {
        (void)std::fwrite(shown.data(), 1, shown.size(), stream);
    });
}

} // namespace sine_table
