// A table written as source rather than bare bytes: a C array, a Python
// list, a JSON object, CSV rows of angle and value, one value a line, or
// numpy's .npy. Each value in the fewest digits that read back as the
// entry bit for bit, lines of at most 80 columns, and first a comment
// with the command that made it (no date, so that the same command makes
// the same file), where the kind has comments.
#ifndef MAKE_SINTAB_SOURCE_WRITING_HPP
#define MAKE_SINTAB_SOURCE_WRITING_HPP

#include "sine_table/layout.hpp"
#include "sine_table/source_kinds.hpp"

#include <string>
#include <vector>

namespace make_sintab {

// What is wrong with writing the layout as that kind, or "": a header or
// a byte order in text, a format with no type in C or numpy.
std::string source_refusal(const sine_table::Layout& layout, sine_table::SourceKind kind);

// The file's bytes: entries (the layout's, in its format, little-endian)
// written as that kind, the array named name, after a comment that gives
// command.
std::vector<unsigned char> source_file(const sine_table::Layout& layout, const std::vector<unsigned char>& entries,
                                       sine_table::SourceKind kind, const std::string& name,
                                       const std::string& command);

} // namespace make_sintab

#endif
