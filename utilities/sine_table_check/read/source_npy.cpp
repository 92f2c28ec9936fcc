// The reader of numpy's .npy: its magic, its version and its header, a
// Python dict whose descr gives the dtype and its byte order and whose
// shape gives the count, then the array's bytes, each read by the
// format's codec. One dimension, or two of which one is 1.
#include "sine_table_check/read/source_table.hpp"

#include "sine_table/source_kinds.hpp"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace sine_table_check {

namespace {

// Ends the reading with an error at position 0, 0, as a binary file has no line to point at. Being
// noreturn, it lets callers go on below a failed check as if the value were there.
[[noreturn]] void fail_header(const std::string& what)
{
    throw SourceError{0, 0, "not a .npy numpy reads: " + what};
}

// The value of a key of the header's dict, as written: '<i2', False, (1024,).
std::string_view value_of(std::string_view header, std::string_view key)
{
    // The search includes the quotes, so the key is not found inside a longer word. They are
    // single quotes, the way Python prints a dict's keys.
    std::string quoted_key(key);
    quoted_key.insert(quoted_key.begin(), '\'');
    quoted_key.push_back('\'');
    const std::size_t at = header.find(quoted_key);
    if (at == std::string_view::npos) {
        fail_header("its header has no " + std::string(key));
    }
    std::size_t start = header.find(':', at);
    if (start == std::string_view::npos) {
        fail_header("its header is no dict");
    }
    start = header.find_first_not_of(' ', start + 1);
    // A header that stops after the colon leaves start at npos; the zero character then leads to
    // the last search below, which finds nothing.
    const char first = start < header.size() ? header[start] : '\0';
    // A tuple ends after its parenthesis, a string after its closing quote, and anything else
    // before the next comma or brace. So '<i2' keeps its quotes and False comes without its comma.
    const std::size_t end = first == '('    ? header.find(')', start) + 1
                            : first == '\'' ? header.find('\'', start + 1) + 1
                                            : header.find_first_of(",}", start);
    // A search that finds nothing gives npos, and the + 1 of the first two cases wraps it to 0,
    // hence both tests.
    if (end == std::string_view::npos || end == 0 || end > header.size()) {
        fail_header("its header is no dict");
    }
    // A view into the header, valid as long as the caller keeps that string unchanged.
    return header.substr(start, end - start);
}

// True when all size bytes came; the end of the file and a read error both give false. A size of 0
// succeeds.
bool read_all(std::FILE* file, void* bytes, std::size_t size)
{
    return std::fread(bytes, 1, size, file) == size;
}

} // namespace

SourceTable read_npy_source(std::FILE* file)
{
    unsigned char start[10];
    // Eight bytes first, six of magic and two of version, because the version decides how wide the
    // length after them is.
    if (!read_all(file, start, 8) || std::memcmp(start, "\x93NUMPY", 6) != 0) {
        fail_header("no magic");
    }
    const int version = start[6];
    std::size_t length = 0;
    if (version == 1) {
        if (!read_all(file, start + 8, 2)) {
            fail_header("its header is cut short");
        }
        // Put together byte by byte, low byte first, so the result does not depend on the
        // machine's own order: 0x76 and 0x00 give 118.
        length = start[8] | (std::size_t{start[9]} << 8);
    } else if (version == 2 || version == 3) {
        unsigned char size[4];
        if (!read_all(file, size, 4)) {
            fail_header("its header is cut short");
        }
        // Each byte is widened before its shift; as an int, a high byte moved by 24 could reach
        // the sign bit.
        length = size[0] | (std::size_t{size[1]} << 8) | (std::size_t{size[2]} << 16) | (std::size_t{size[3]} << 24);
    } else {
        fail_header("version " + std::to_string(version));
    }
    constexpr std::size_t longest_header = 1 << 16;
    // Checked before the string is allocated. The two-byte length of version 1 ends at 65535,
    // below this bound of 65536, so the test matters for the four-byte one.
    if (length > longest_header) {
        fail_header("a header of " + std::to_string(length) + " bytes");
    }
    std::string header(length, '\0');
    if (!read_all(file, header.data(), length)) {
        fail_header("its header is cut short");
    }
    SourceTable table;
    std::string_view descr = value_of(header, "descr");
    const auto dtype = sine_table::dtype_named(descr);
    if (!dtype) {
        fail_header("dtype " + std::string(descr) + " is none of the formats a table holds");
    }
    // Either order is accepted, since an array with one dimension longer than 1 has the same bytes
    // in both.
    if (value_of(header, "fortran_order") != "False" && value_of(header, "fortran_order") != "True") {
        fail_header("its fortran_order is neither True nor False");
    }
    // (N,), or (N, 1) and (1, N), whose order is the same.
    const std::string_view shape = value_of(header, "shape");
    std::size_t count = 1;
    int dimensions = 0;
    // Starts after the opening parenthesis and goes from number to number. Sizes of 1 are passed
    // over: (1024,) and (1, 1024) both give a count of 1024 and one dimension, while (4, 256)
    // gives two and is refused below.
    for (std::size_t at = 1; at < shape.size();) {
        const std::size_t digit = shape.find_first_of("0123456789", at);
        if (digit == std::string_view::npos) {
            break;
        }
        std::size_t size = 0;
        const auto read = std::from_chars(shape.data() + digit, shape.data() + shape.size(), size);
        if (size != 1) {
            ++dimensions;
        }
        count = size == 1 ? count : size;
        at = static_cast<std::size_t>(read.ptr - shape.data());
    }
    if (dimensions > 1) {
        throw SourceError{0, 0, "an array of shape " + std::string(shape) + ": a table is one row of values"};
    }
    // The scalar shape () has no number in it and would leave count at 1, so it is tested by its
    // text.
    if (count == 0 || shape == "()") {
        throw SourceError{0, 0, "the array is empty"};
    }
    // Comes before the buffer is allocated, and bounds the product of count and entry size.
    if (count > most_source_entries) {
        throw SourceError{0, 0,
                          "more than " + std::to_string(most_source_entries) + " entries, more than a table holds"};
    }
    const sine_table::Format& format = *dtype->format;
    std::vector<unsigned char> bytes(count * format.bytes);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    table.format = &format;
    table.declared = true;
    table.type = std::string(descr.size() >= 2 && descr.front() == '\'' ? descr.substr(1, descr.size() - 2) : descr);
    // An entry cut off in the middle does not count: 11 bytes of two-byte entries are 5 whole
    // ones.
    const std::size_t whole = got / format.bytes;
    table.values.resize(whole);
    // Binary entries have no source line, so each gets 0.
    table.lines.assign(whole, 0);
    const sine_table::EntryRun run{bytes.data(), format.bytes, nullptr, 0, whole, dtype->big_endian};
    format.decode(run, table.values.data(), nullptr);
    // Fewer entries than the shape promises is an error. Bytes after the promised ones are not
    // read.
    if (whole < count) {
        throw SourceError{
            0, 0, "the array is cut short: " + std::to_string(whole) + " of its " + std::to_string(count) + " entries"};
    }
    return table;
}

} // namespace sine_table_check
