// The reader of C and C++ source: its tokens, past comments, preprocessor
// lines and string literals; every array declared with an initialiser
// (T name[N] = {...}, T name[]{...}, std::array<T, N> name = {{...}}),
// under any qualifiers, storage macros or attributes; and of those the one
// of numbers, or the one --array names. Each element is a literal with its
// suffix, a sign, casts and parentheses, stored as the compiler stores it
// in the declared type.
#include "sine_table_check/read/source_table.hpp"

#include "sine_table/cpu.hpp"
#include "sine_table/source_kinds.hpp"
#include "sine_table/text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <thread>

namespace sine_table_check {

namespace {

using Token = SourceToken;

// Cuts the text into tokens on demand and holds none back: after next() the text stands just past
// the token returned. CReader depends on this, as between calls it reads the same text directly
// (plain_element, offset, skip_to).
class Lexer {
public:
    explicit Lexer(SourceText& text) : text_(text) {}

    Token next()
    {
        // Skipping comes first, so that the line and column kept below are those of the token
        // itself, which the error messages and the entries' lines use.
        skip();
        Token token;
        token.line = text_.line();
        token.column = text_.column();
        const int c = text_.peek();
        // Cleared once a token begins, so that a # later on the same line is an ordinary
        // punctuator; skip() sets it again at the next line end.
        at_line_start_ = false;
        // At the end of the text the token goes back as it was constructed, which CReader tests as
        // Token::end.
        if (c < 0) {
            return token;
        }
        if (is_name_start(c)) {
            token.kind = Token::name;
            text_.read_token(token.text, [](int d, int) { return is_name_part(d); });
            // A string's prefix (u8"", L'').
            if (text_.peek() == '"' || text_.peek() == '\'') {
                // A prefix counts where the quote follows it directly: u8"x" is one literal, whose
                // text stays "u8". After any other name the quote is left for the next call, which
                // returns it as a literal of its own.
                if (token.text == "L" || token.text == "u" || token.text == "U" || token.text == "u8" ||
                    token.text == "R") {
                    skip_quoted();
                    token.kind = Token::literal;
                }
            }
            return token;
        }
        // A point starts a number just where a digit follows it: .5 is one number, while ... is
        // three punctuators.
        if ((c >= '0' && c <= '9') || (c == '.' && text_.peek_next() >= '0' && text_.peek_next() <= '9')) {
            token.kind = Token::number;
            // A preprocessing number: digits, letters, points and the sign
            // of an exponent.
            text_.read_token(token.text, [](int d, int last) {
                // A sign belongs to the number just after an exponent's letter, so 1e-5 is one
                // token and 1-5 is three: 1, - and 5.
                return is_name_part(d) || d == '.' || d == '\'' ||
                       ((d == '+' || d == '-') && (last == 'e' || last == 'E' || last == 'p' || last == 'P'));
            });
            // Digit separators go before the text reaches c_number, so 1'000 is kept as 1000.
            token.text.erase(std::remove(token.text.begin(), token.text.end(), '\''), token.text.end());
            return token;
        }
        if (c == '"' || c == '\'') {
            skip_quoted();
            token.kind = Token::literal;
            return token;
        }
        // Each punctuator is a single character, so :: comes as two tokens. The loops over a
        // cast's words and over a std::array's type allow for that.
        token.kind = Token::punctuator;
        token.text.assign(1, static_cast<char>(c));
        text_.advance();
        return token;
    }

private:
    // Blanks, line ends, comments and preprocessor lines.
    void skip()
    {
        for (;;) {
            // skip_blanks stands on the left of the || because it must run each time; on the right
            // it would not run while the flag is set, and the blanks would stay. The flag outlasts
            // a comment, so a # after a comment that begins its line still starts a directive.
            at_line_start_ = text_.skip_blanks(true) || at_line_start_;
            const int c = text_.peek();
            if (c == '/' && text_.peek_next() == '/') {
                skip_line(false);
            } else if (c == '/' && text_.peek_next() == '*') {
                skip_block_comment();
            } else if (c == '#' && at_line_start_) {
                skip_line(true);
            } else if (c == '\\' && text_.peek_next() == '\n') {
                // Passes the backslash alone; the line end after it is taken as a blank on the
                // next turn.
                text_.advance();
            } else {
                return;
            }
        }
    }

    // To the end of the line, and past escaped line ends; a directive's
    // comments are skipped with it.
    void skip_line(bool directive)
    {
        // Stops at the line end without passing it, so that skip_blanks in skip() meets it and
        // knows that a new line begins.
        for (int c = text_.peek(); c >= 0 && c != '\n'; c = text_.peek()) {
            // The backslash goes here and the character after it below, so an escaped line end is
            // passed and the loop runs on into the next line. A carriage return between the two is
            // passed as well.
            if (c == '\\') {
                text_.advance();
                if (text_.peek() == '\r') {
                    text_.advance();
                }
            } else if (directive && c == '/' && text_.peek_next() == '*') {
                // A comment within a directive may run over several lines, and the directive goes
                // on after it, to the first line end outside the comment.
                skip_block_comment();
                continue;
            }
            // The text may end right after a backslash, so there may be nothing left to pass.
            if (text_.peek() >= 0) {
                text_.advance();
            }
        }
    }

    void skip_block_comment()
    {
        // The start is kept for the message, since the failure shows at the end of the text, which
        // may be far from the comment at fault.
        const std::uint32_t line = text_.line();
        const std::uint32_t column = text_.column();
        text_.advance();
        text_.advance();
        for (;;) {
            const int c = text_.peek();
            if (c < 0) {
                SourceText::fail_at(line, column, "the comment that starts here is never closed");
            }
            text_.advance();
            if (c == '*' && text_.take('/')) {
                return;
            }
        }
    }

    void skip_quoted()
    {
        const std::uint32_t line = text_.line();
        const std::uint32_t column = text_.column();
        const int quote = text_.peek();
        text_.advance();
        for (;;) {
            const int c = text_.peek();
            if (c < 0 || c == '\n') {
                SourceText::fail_at(line, column,
                                    std::string("the ") + (quote == '"' ? "string" : "character") +
                                        " literal that starts here is never closed");
            }
            text_.advance();
            if (c == '\\' && text_.peek() >= 0) {
                text_.advance();
            } else if (c == quote) {
                return;
            }
        }
    }

    SourceText& text_;
    // True at first, so that a directive on the first line of the text is recognised.
    bool at_line_start_ = true;
};

// An array declared with an initialiser: its name and declaration, and its
// entries, or what is wrong with it.
struct Candidate {
    std::string name;
    std::uint32_t line = 0;
    bool std_array = false;
    SourceTable table;
    // Kept rather than thrown at once, because another array may be the one wanted; chosen()
    // throws it where this array was asked for, or where no array could be read.
    std::optional<SourceError> error;
};

// The qualifiers, specifiers and attributes of a declaration that say
// nothing of its element type.
bool is_qualifier(std::string_view word)
{
    // Consulted when declared_type looks for a single word that names a type: these words are
    // passed over before format_of_c_type is asked. std is among them because std::uint16_t
    // arrives as std, two colons and uint16_t.
    for (const std::string_view qualifier : {"const",
                                             "static",
                                             "constexpr",
                                             "constinit",
                                             "volatile",
                                             "extern",
                                             "inline",
                                             "register",
                                             "thread_local",
                                             "PROGMEM",
                                             "std",
                                             "alignas",
                                             "__attribute__",
                                             "aligned",
                                             "section",
                                             "used",
                                             "__flash",
                                             "__far",
                                             "__near",
                                             "__code",
                                             "__xdata",
                                             "__ro_placement",
                                             "ICACHE_RODATA_ATTR",
                                             "DRAM_ATTR",
                                             "IRAM_ATTR"}) {
        if (word == qualifier) {
            return true;
        }
    }
    return false;
}

// The element type of a declaration's words before the name: C's type of
// several words in its usual spelling, or the first word that names a
// type, where one does.
struct Declared {
    std::string type;
    const sine_table::Format* format = nullptr;
};

// Works in two passes. The first counts C's own type words, in whatever order they stand; the
// second, taken where there are none of them, asks format_of_c_type about each remaining name. The
// type can be filled in while the format is null, and callers must test the format.
Declared declared_type(const std::vector<Token>& words)
{
    bool is_unsigned = false;
    bool is_signed = false;
    int shorts = 0;
    int longs = 0;
    bool is_char = false;
    bool is_int = false;
    for (const Token& word : words) {
        if (word.kind != Token::name) {
            continue;
        }
        is_unsigned = is_unsigned || word.text == "unsigned";
        is_signed = is_signed || word.text == "signed";
        shorts += word.text == "short" ? 1 : 0;
        longs += word.text == "long" ? 1 : 0;
        is_char = is_char || word.text == "char";
        is_int = is_int || word.text == "int";
    }
    if (is_unsigned || is_signed || shorts != 0 || longs != 0 || is_char || is_int) {
        // Rebuilds one spelling from the counts, so "int unsigned long" becomes "unsigned long",
        // and a bare "unsigned" becomes "unsigned int". The type keeps this spelling, while known
        // is what is looked up.
        std::string type = is_unsigned ? "unsigned " : is_signed ? "signed " : "";
        type += is_char ? "char" : shorts != 0 ? "short" : longs == 1 ? "long" : longs > 1 ? "long long" : "int";
        std::string known = type;
        if (known == "signed short") {
            known = "short";
        }
        Declared declared{type, sine_table::format_of_c_type(known)};
        // A plain int with a sign word that was not found under its full spelling is tried again
        // in its short one: "unsigned int" as "unsigned", "signed int" as "int".
        if (declared.format == nullptr && (is_unsigned || is_signed) && !is_char && shorts == 0 && longs == 0) {
            declared.format = sine_table::format_of_c_type(is_unsigned ? "unsigned" : "int");
        }
        return declared;
    }
    for (const Token& word : words) {
        if (word.kind == Token::name && !is_qualifier(word.text)) {
            // A word that is neither a listed qualifier nor a known type, such as a project's own
            // macro, gives null and is passed over, so the search goes on to the type after it.
            if (const sine_table::Format* format = sine_table::format_of_c_type(word.text)) {
                return {word.text, format};
            }
        }
    }
    return {};
}

// Walks the whole text once, collects each array that has an initialiser as a candidate, and
// chooses among them at the end. Entries are stored as they are read, and a candidate's failure is
// kept with it, so that one array that can't be read doesn't hide the others.
class CReader {
public:
    CReader(SourceText& text, const SourceChoice& choice, std::string_view mapped)
        : text_(text), lexer_(text), choice_(choice), mapped_(mapped)
    {}

    // Gathers in declaration the words since the last ; or brace, and at each { decides from them
    // and from the token before it what the brace opens. Parentheses and square brackets are
    // tracked in open_ and also kept among the words, as read_declaration needs them.
    SourceTable read()
    {
        std::vector<Token> declaration;
        Token previous;
        for (Token token = lexer_.next();; token = lexer_.next()) {
            if (token.kind == Token::end) {
                // Brackets left open fail the whole read, even where the wanted array was already
                // read in full.
                if (!open_.empty()) {
                    open_.fail_unclosed();
                }
                break;
            }
            if (token.is('(') || token.is('[')) {
                open_.push(token);
            } else if (token.is(')') || token.is(']') || token.is('}')) {
                open_.close(token);
                if (token.is('}')) {
                    declaration.clear();
                    previous = token;
                    continue;
                }
            } else if (token.is(';')) {
                declaration.clear();
                previous = token;
                continue;
            } else if (token.is('{')) {
                // Three cases. An array's words with =, ] or a name before the brace start an
                // initialiser: "T a[] = {", "T a[]{", "std::array<T, N> a{". Any other brace after
                // = is a value to pass over whole. The rest are bodies, of a namespace or a
                // function for one, which are entered so that arrays declared inside are found. A
                // function that returns a std::array has ) before its brace, and so counts as a
                // body.
                if (is_array(declaration) && (previous.is('=') || previous.is(']') || previous.kind == Token::name)) {
                    read_initialiser(declaration, token);
                    declaration.clear();
                } else if (previous.is('=')) {
                    skip_braces(token);
                } else {
                    open_.push(token);
                    declaration.clear();
                }
                previous = token;
                continue;
            }
            // A declaration's words, a bounded number of them.
            if (declaration.size() < 256) {
                // Words past the 256th are dropped, but previous goes on being updated, since the
                // test at a { relies on it.
                declaration.push_back(token);
            }
            previous = token;
        }
        return chosen();
    }

private:
    // Where the initialiser that opens here is a large one of nothing but
    // numbers, signs, commas and blanks (no comment, cast or directive), as
    // generated tables are, reads its elements from the mapped text a chunk
    // a thread, each as read_elements would, and goes on at its closing
    // brace: true. Else, or where any element is not a plain number, reads
    // nothing: false.
    bool read_plain_body(SourceTable& table, const Token& open)
    {
        constexpr std::size_t least_body = std::size_t{1} << 20;
        constexpr std::size_t least_chunk = std::size_t{1} << 18;
        // The { has been read and no token is held back, so this is the offset of the first byte
        // of the body. It indexes mapped_ too, which must therefore be the same text from the same
        // start. An empty mapped_ fails the size test below, and the elements are then read a
        // token at a time.
        const std::uint64_t at = text_.offset();
        if (mapped_.size() < at + least_body || !table.values.empty()) {
            return false;
        }
        // The first } may stand inside a comment and cut the body short, but then the comment's
        // opening is within the body and fails its chunk.
        const std::size_t end = mapped_.find('}', static_cast<std::size_t>(at));
        if (end == std::string_view::npos || end - at < least_body) {
            return false;
        }
        // Anything in it but plain numbers (a comment, a cast, a directive,
        // a macro) fails the chunk it is in, and the whole is read again a
        // token at a time.
        const std::string_view body = mapped_.substr(static_cast<std::size_t>(at), end - at);
        // On one CPU, the elements are read a token at a time, which is no
        // slower.
        const std::size_t count = std::min<std::size_t>(sine_table::usable_cpus(), body.size() / least_chunk);
        if (count < 2) {
            return false;
        }
        // Chunks that start after a comma.
        std::vector<std::size_t> starts{0};
        for (std::size_t k = 1; k < count; ++k) {
            // Each chunk aims to begin at k/count of the body and moves on to just after the next
            // comma: with four chunks of 1048576 bytes, k = 1 looks from 262144, and a comma at
            // 262150 puts the start at 262151. The max keeps a start from falling before the
            // previous one when an element runs past the next aim. Where no comma is left, there
            // are fewer chunks.
            const std::size_t comma = body.find(',', std::max(starts.back(), k * body.size() / count));
            if (comma == std::string_view::npos) {
                break;
            }
            starts.push_back(comma + 1);
        }
        starts.push_back(body.size());
        const std::size_t chunks = starts.size() - 1;
        std::vector<SourceTable> parts(chunks);
        std::vector<std::uint32_t> newlines(chunks, 0);
        // Of char and not bool, because the threads write their flags at the same time:
        // vector<bool> packs several flags into one byte, and neighbouring writes would race.
        std::vector<char> failed(chunks, 0);
        // Each call writes just its own slots of parts, newlines and failed, and reads the rest,
        // so no lock is needed. SourceError is caught here because an exception that leaves a
        // thread's function ends the program.
        auto read_chunk = [&](std::size_t c) {
            SourceTable& part = parts[c];
            // store() chooses by these how to convert an element, so they must be in the part
            // before its first one.
            part.format = table.format;
            part.declared = table.declared;
            part.type = table.type;
            try {
                newlines[c] =
                    read_plain_chunk(body.substr(starts[c], starts[c + 1] - starts[c]), c + 1 == chunks, part);
            } catch (const SourceError&) {
                failed[c] = 1;
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t c = 1; c < chunks; ++c) {
            threads.emplace_back(read_chunk, c);
        }
        // The first chunk is read on the calling thread, so chunks - 1 threads are started. The
        // results are looked at after the joins.
        read_chunk(0);
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::size_t total = 0;
        for (std::size_t c = 0; c < chunks; ++c) {
            total += parts[c].values.size();
            // Up to here neither the table nor the position in the text has changed, so giving up
            // costs time alone: read_elements starts at the same first element. The same holds
            // below for no entries or too many, and an empty array then gets its message there.
            if (failed[c] != 0) {
                return false;
            }
        }
        if (total == 0 || total > most_source_entries) {
            return false;
        }
        merge(table, parts, newlines, open.line);
        // On at the closing brace, at its line and column.
        std::uint32_t line = open.line;
        for (const std::uint32_t n : newlines) {
            line += n;
        }
        const std::size_t last_line = body.rfind('\n');
        // Columns count from 1. With a line end at 100 in a body of 103 bytes, the brace is at
        // column 3, after two blanks. With no line end, a { at column 10 and a body of 5 bytes put
        // it at column 16.
        const auto column = static_cast<std::uint32_t>(
            last_line == std::string_view::npos ? open.column + 1 + body.size() : body.size() - last_line);
        // Leaves the text at the closing brace itself, which read_elements then reads as its next
        // token and closes as it would after any element.
        text_.skip_to(at + body.size(), line, column);
        return true;
    }

    // The elements of a chunk, each a sign and a number and a comma (the
    // last chunk's last may end it without one), into part, their lines
    // counted from the chunk's first; returns the chunk's line ends. Throws
    // where an element is anything else.
    static std::uint32_t read_plain_chunk(std::string_view chunk, bool last, SourceTable& part)
    {
        SourceValues values(part);
        // Room for the most that it may hold, "0," each: what is not used
        // is never touched.
        values.expect(chunk.size() / 2 + 1);
        std::uint32_t line = 0;
        std::size_t k = 0;
        const std::size_t size = chunk.size();
        auto skip_blanks = [&] {
            for (; k < size && (chunk[k] == ' ' || chunk[k] == '\n' || chunk[k] == '\t' || chunk[k] == '\r'); ++k) {
                line += chunk[k] == '\n' ? 1 : 0;
            }
        };
        for (;;) {
            skip_blanks();
            // Reached after a trailing comma, after the last element, or at once in a chunk of
            // nothing but blanks, which holds no entries.
            if (k == size) {
                return line;
            }
            // Two starts are kept: from the sign, for the element as written, and from the first
            // digit, for c_number, which gets the sign apart.
            const std::size_t sign = k;
            const bool negative = chunk[k] == '-';
            if (chunk[k] == '-' || chunk[k] == '+') {
                ++k;
            }
            const std::size_t start = k;
            // A sign ends the number unless an e stands before it: 1e-5 is read whole, while 1-5
            // stops at the minus, which is no comma and fails the chunk below.
            while (k < size && chunk[k] != ',' && chunk[k] != ' ' && chunk[k] != '\n' && chunk[k] != '\t' &&
                   chunk[k] != '\r' &&
                   !((chunk[k] == '-' || chunk[k] == '+') && k > start && chunk[k - 1] != 'e' && chunk[k - 1] != 'E')) {
                ++k;
            }
            // Refuses what the loop above does not handle: a sign with no digit right after it, a
            // number that begins with a point, and hexadecimal, where a 0x1p-3 would have been cut
            // at its minus. One such element sends the whole body to the token reader.
            if (k == start || !(chunk[start] >= '0' && chunk[start] <= '9') ||
                (chunk[start] == '0' && k > start + 1 && (chunk[start + 1] == 'x' || chunk[start + 1] == 'X'))) {
                throw SourceError{0, 0, "not plain"};
            }
            // Lines here count from 1 at the chunk's start, and merge() moves them to the file's.
            // The column is left at 0, as an error thrown here is dropped and the token reader
            // finds it again with its place.
            store(part, values, chunk.substr(start, k - start), negative, nullptr, chunk.substr(sign, k - sign),
                  line + 1, 0);
            skip_blanks();
            if (k < size && chunk[k] == ',') {
                // Each chunk but the last ends just after a comma, so running out of text without
                // one is allowed to the last chunk alone.
                ++k;
            } else if (k < size || !last) {
                throw SourceError{0, 0, "not plain"};
            }
        }
    }

    // The chunks' entries, in order, after the table's: their lines from
    // the line of the brace, and what their digits say.
    static void merge(SourceTable& table, std::vector<SourceTable>& parts, const std::vector<std::uint32_t>& newlines,
                      std::uint32_t open_line)
    {
        std::uint32_t base = open_line;
        for (std::size_t c = 0; c < parts.size(); ++c) {
            SourceTable& part = parts[c];
            const std::size_t first = table.values.size();
            table.values.insert(table.values.end(), part.values.begin(), part.values.end());
            table.binary32.insert(table.binary32.end(), part.binary32.begin(), part.binary32.end());
            for (const std::uint32_t line : part.lines) {
                table.lines.push_back(base + line - 1);
            }
            base += newlines[c];
            for (NotHeld& held : part.not_held) {
                // The table keeps the details of eight at most, the first ones in order, while the
                // count below takes in all of them.
                if (table.not_held.size() < 8) {
                    // The entry is moved to the table's numbering first, because the next line
                    // looks it up there: the difference between its line in the table and in the
                    // part is the shift to add.
                    held.entry += first;
                    held.line += table.lines[held.entry] - part.lines[held.entry - first];
                    table.not_held.push_back(held);
                }
            }
            table.not_held_count += part.not_held_count;
            if (part.decimals) {
                // The first part with decimals sets the number that later parts are compared with,
                // and so agrees with itself. Parts with 6 and 6 places keep same_decimals; 6 and 5
                // clear it.
                if (!table.decimals) {
                    table.decimals_after_point = part.decimals_after_point;
                }
                table.same_decimals = table.same_decimals && part.same_decimals &&
                                      part.decimals_after_point == table.decimals_after_point;
                table.decimals = true;
                table.most_significant = std::max(table.most_significant, part.most_significant);
            }
        }
    }

    // A [ or the name array anywhere in the words is enough; it is the token before the brace,
    // tested by read(), that tells an initialiser from a body.
    static bool is_array(const std::vector<Token>& declaration)
    {
        return std::any_of(declaration.begin(), declaration.end(), [](const Token& token) {
            return token.is('[') || (token.kind == Token::name && token.text == "array");
        });
    }

    // Past the braces that open opens, balanced.
    void skip_braces(const Token& open)
    {
        // The depth is taken before the push, so skipping ends when the brace pushed here has been
        // closed. The tokens come through the lexer, so braces in comments and strings don't
        // count.
        const std::size_t depth = open_.size();
        open_.push(open);
        open_.skip_to(depth, [&] { return lexer_.next(); });
    }

    // The name, type and size of an array's declaration.
    static void read_declaration(const std::vector<Token>& declaration, Candidate& candidate)
    {
        SourceTable& table = candidate.table;
        std::vector<Token> words;
        // The first [ marks a C array: the name stands before it and the type's words before the
        // name. Left at the declaration's size it means that there is none, and the words are read
        // as a std::array's.
        std::size_t bracket = declaration.size();
        for (std::size_t k = 0; k < declaration.size(); ++k) {
            if (declaration[k].is('[')) {
                bracket = k;
                break;
            }
        }
        std::vector<Token> type_words;
        if (bracket < declaration.size()) {
            if (bracket > 0 && declaration[bracket - 1].kind == Token::name) {
                candidate.name = declaration[bracket - 1].text;
                candidate.line = declaration[bracket - 1].line;
            }
            type_words.assign(declaration.begin(),
                              declaration.begin() + static_cast<std::ptrdiff_t>(bracket > 0 ? bracket - 1 : 0));
            // Its size: a number, or a macro's name, or none.
            std::size_t k = bracket + 1;
            // A size is kept just where one number fills the brackets: [256] gives 256, while [N],
            // [] and [2 * 128] leave declared_size empty, and the entries are then not checked
            // against it.
            if (k + 1 < declaration.size() && declaration[k].kind == Token::number && declaration[k + 1].is(']')) {
                if (const auto size = c_number(declaration[k].text)) {
                    table.declared_size = static_cast<std::size_t>(size->number.value);
                }
            }
            while (k < declaration.size() && !declaration[k].is(']')) {
                ++k;
            }
            if (k + 1 < declaration.size() && declaration[k + 1].is('[')) {
                // Set here before any element is read, so that read_initialiser passes over the
                // braces without trying to read them.
                candidate.error = SourceError{declaration[k + 1].line, declaration[k + 1].column,
                                              "the array " + candidate.name + " is an array of arrays"};
            }
        } else {
            candidate.std_array = true;
            // std::array<T, N> name: its type's words and its size within
            // the angle brackets, its name the last word before them.
            std::size_t k = 0;
            while (k < declaration.size() && !(declaration[k].kind == Token::name && declaration[k].text == "array")) {
                ++k;
            }
            std::size_t close = k;
            while (close < declaration.size() && !declaration[close].is('>')) {
                ++close;
            }
            // k is at the word array and k + 1 at the <, so the type's words run from k + 2 to the
            // comma. For std::array<std::uint16_t, 256> they are std, two colons and uint16_t, and
            // the 256 is the token just before the >.
            for (std::size_t j = k + 2; j < close && !declaration[j].is(','); ++j) {
                type_words.push_back(declaration[j]);
                if (declaration[j].kind == Token::name && declaration[j].text == "array") {
                    candidate.error =
                        SourceError{declaration[j].line, declaration[j].column, "the std::array is an array of arrays"};
                }
            }
            if (close >= 1 && close < declaration.size() && declaration[close - 1].kind == Token::number) {
                if (const auto size = c_number(declaration[close - 1].text)) {
                    table.declared_size = static_cast<std::size_t>(size->number.value);
                }
            }
            // The last name after the > wins, so words between the type and the name don't
            // displace it.
            for (std::size_t j = close; j < declaration.size(); ++j) {
                if (declaration[j].kind == Token::name) {
                    candidate.name = declaration[j].text;
                    candidate.line = declaration[j].line;
                }
            }
        }
        const Declared declared = declared_type(type_words);
        table.type = declared.type;
        table.format = declared.format;
        // Depends on the format and not on the type's words: a type that is spelled out but has no
        // known format counts as undeclared, and store() then keeps the numbers as they are
        // written.
        table.declared = declared.format != nullptr;
    }

    void read_initialiser(const std::vector<Token>& declaration, const Token& open)
    {
        Candidate candidate;
        read_declaration(declaration, candidate);
        candidate.table.array = candidate.name;
        const bool wanted = choice_.array.empty() || choice_.array == candidate.name;
        // An array that is not wanted, or that already has an error, is passed over but still
        // kept, so that chosen() can name it and its line in its messages.
        if (!wanted || candidate.error) {
            skip_braces(open);
            candidates_.push_back(std::move(candidate));
            return;
        }
        const std::size_t depth = open_.size();
        open_.push(open);
        try {
            read_elements(candidate, open);
        } catch (const SourceError& error) {
            // The error stays with this candidate and reading goes on. The brackets opened inside
            // the initialiser are still in open_, and skipping down to the depth from before its
            // brace gets past them all.
            candidate.error = error;
            // The rest of it, balanced, to find the arrays after it.
            open_.skip_to(depth, [&] { return lexer_.next(); });
        }
        candidates_.push_back(std::move(candidate));
    }

    // The elements, to the brace that closes the initialiser: a
    // std::array's one inner brace too.
    void read_elements(Candidate& candidate, const Token& open)
    {
        SourceTable& table = candidate.table;
        SourceValues values(table);
        if (table.declared_size) {
            values.expect(*table.declared_size);
        }
        if (!candidate.std_array) {
            (void)read_plain_body(table, open);
        }
        bool inner = false;
        Token last = open;
        // The closing brace, and an inner one's outer brace after it.
        auto close_list = [&](const Token& closing) {
            open_.close(closing);
            last = closing;
            if (inner) {
                // After the inner brace just one comma may stand before the outer }. Anything
                // else, as the second { in {{1, 2}, {3, 4}}, means that there are more lists
                // inside.
                Token after = lexer_.next();
                if (after.is(',')) {
                    after = lexer_.next();
                }
                if (!after.is('}')) {
                    SourceText::fail_at(after.line, after.column,
                                        "the std::array " + candidate.name + " is an array of arrays");
                }
                open_.close(after);
                last = after;
            }
        };
        for (;;) {
            // Most elements are a number and a comma, which the text reads
            // at once.
            if (const auto plain = text_.plain_element()) {
                store(table, values, plain->number, plain->negative, nullptr, plain->written, plain->line,
                      plain->column);
                continue;
            }
            Token token = lexer_.next();
            if (token.is('{')) {
                // One inner brace is accepted, and just before the first entry; from then on
                // close_list expects two closing braces.
                if (candidate.std_array && !inner && table.values.empty()) {
                    open_.push(token);
                    inner = true;
                    continue;
                }
                // Pushed before the failure, so that skipping the rest of the initialiser counts
                // this brace too and does not stop at its }.
                open_.push(token);
                SourceText::fail_at(token.line, token.column, "the array " + candidate.name + " is an array of arrays");
            }
            // A } where an element could start comes after a trailing comma, after a plain body,
            // or in an empty list, which is refused after the loop.
            if (token.is('}')) {
                close_list(token);
                break;
            }
            if (token.kind == Token::end) {
                open_.fail_unclosed();
            }
            read_element(table, values, token);
            token = lexer_.next();
            if (token.is('}')) {
                close_list(token);
                break;
            }
            if (!token.is(',')) {
                fail_no_number(token, "a , or a } after a value");
            }
        }
        // Taken before the zeros are added below, so that it tells the entries written from those
        // filled in.
        table.initialised = table.values.size();
        if (table.values.empty()) {
            SourceText::fail_at(open.line, open.column, "the array " + candidate.name + " is empty");
        }
        if (table.declared_size && *table.declared_size < table.initialised) {
            SourceText::fail_at(open.line, open.column,
                                "the array " + candidate.name + " is declared with " +
                                    std::to_string(*table.declared_size) + " entries, and its initialiser gives " +
                                    std::to_string(table.initialised));
        }
        if (table.declared_size && *table.declared_size > table.initialised) {
            const std::size_t size = std::min(*table.declared_size, most_source_entries);
            // C sets the elements that the initialiser leaves out to zero: float a[4] = {1, 2}
            // gets two more entries of 0, on the line of the closing brace, and initialised stays
            // 2. The filling stops at most_source_entries, however large the declared size.
            while (table.values.size() < size) {
                values.add_stored(0, last.line);
            }
        } else {
            // Dropped where it says nothing more than the entries do, so a size that is still set
            // after this means that the initialiser was shorter than the array.
            table.declared_size.reset();
        }
    }

    [[noreturn]] static void fail_no_number(const Token& token, const std::string& wanted)
    {
        const std::string found = token.kind == Token::end       ? "the end of the file"
                                  : token.kind == Token::literal ? "a string"
                                                                 : SourceText::quoted(token.text);
        std::string what;
        sine_table::append(what, "%s where %s should be", found.c_str(), wanted.c_str());
        SourceText::fail_at(token.line, token.column, what);
    }

    // One element: signs, casts and parentheses around a literal.
    void read_element(SourceTable& table, SourceValues& values, Token token)
    {
        bool negative = false;
        int parentheses = 0;
        const sine_table::Format* cast = nullptr;
        std::string written;
        for (;;) {
            if (token.is('-') || token.is('+')) {
                // A minus turns the sign over and a plus leaves it: in -(-5) it goes to true and
                // back to false, and the value is 5.
                negative = negative != token.is('-');
                written += token.text;
            } else if (token.is('(')) {
                // The token after the ( decides: a name makes it a cast, and anything else a
                // parenthesis around the value. A cast's parentheses are both read here, so they
                // never enter open_.
                Token inside = lexer_.next();
                if (inside.kind == Token::name) {
                    // A cast: its type's words, to the parenthesis.
                    std::vector<Token> words;
                    while (inside.kind == Token::name || inside.is(':')) {
                        words.push_back(inside);
                        inside = lexer_.next();
                    }
                    if (!inside.is(')')) {
                        fail_no_number(inside, "a ) after a cast");
                    }
                    cast = declared_type(words).format;
                } else {
                    ++parentheses;
                    open_.push(token);
                    // The token after the parenthesis is already read, so the loop goes round with
                    // it and must not reach the next() at its end, which would lose it.
                    token = inside;
                    continue;
                }
            } else {
                break;
            }
            token = lexer_.next();
        }
        if (token.kind != Token::number) {
            fail_no_number(token, "a number");
        }
        written += token.text;
        // As many ) must follow the number as parentheses were opened before it. An expression
        // such as (2 + 3) fails here, at its +.
        for (; parentheses > 0; --parentheses) {
            const Token closing = lexer_.next();
            if (!closing.is(')')) {
                fail_no_number(closing, "a )");
            }
            open_.close(closing);
        }
        // written holds the signs and digits alone, without casts and parentheses: -(5) is passed
        // as -5.
        store(table, values, token.text, negative, cast, written, token.line, token.column);
    }

    // The value of a literal, its sign and its cast, as the element's type
    // stores it.
    static void store(SourceTable& table, SourceValues& values, std::string_view text, bool negative,
                      const sine_table::Format* cast, std::string_view written, std::uint32_t line,
                      std::uint32_t column)
    {
        // Straight to binary32 where no type says how the digits are read.
        const auto literal = c_number(text, !table.declared);
        if (!literal) {
            SourceText::fail_at(line, column, SourceText::quoted(text) + " is no number");
        }
        Number number = literal->number;
        // The literal's own type, then the cast's, then the element's.
        double value = literal->is_float_suffix ? static_cast<double>(number.binary32) : number.value;
        if (literal->is_long_suffix) {
            // A long double goes straight to the element's float where that is the type, since
            // rounding to double on the way could round twice and give a neighbouring float.
            value = table.format == &sine_table::binary32_format
                        ? static_cast<double>(static_cast<float>(literal->long_value))
                        : static_cast<double>(literal->long_value);
        }
        if (negative) {
            // Both forms are negated, since the branches below use one or the other: value for the
            // conversion, number for the digits as written.
            value = -value;
            number.value = -number.value;
            number.binary32 = -number.binary32;
        }
        if (cast != nullptr) {
            value = sine_table::stored_in(*cast, value);
        }
        if (table.declared) {
            values.add_converted(*table.format, value, number, written, line, column);
        } else {
            // With no declared type, a suffix or a cast is the one thing that fixes the value, so
            // the number is replaced by what it gives. A plain literal keeps what c_number read
            // from its digits, with its own binary32.
            if (literal->is_float_suffix || cast != nullptr) {
                number.value = value;
                number.binary32 = static_cast<float>(value);
            }
            values.add_written(number, line, column);
        }
    }

    // With --array, the first array of that name is taken or its error thrown. Without it, exactly
    // one array must have been read without error; those that failed don't count against it, so a
    // table of strings beside the sine table does no harm.
    SourceTable chosen()
    {
        std::string names;
        std::vector<Candidate*> numeric;
        for (Candidate& candidate : candidates_) {
            // Names the arrays with errors as well, so that a mistyped --array is answered with
            // everything that the file declares.
            names += (names.empty() ? "" : ", ") + candidate.name + " (line " + std::to_string(candidate.line) + ")";
            if (!choice_.array.empty() && candidate.name == choice_.array) {
                if (candidate.error) {
                    throw *candidate.error;
                }
                return std::move(candidate.table);
            }
            if (!candidate.error) {
                numeric.push_back(&candidate);
            }
        }
        if (!choice_.array.empty()) {
            // Line and column 0 stand for no place in the text, as the fault here is with the file
            // as a whole.
            throw SourceError{0, 0,
                              "no array named " + choice_.array +
                                  (names.empty() ? ": it declares no array with an initialiser" : ", only " + names)};
        }
        if (numeric.size() == 1) {
            return std::move(numeric.front()->table);
        }
        if (numeric.size() > 1) {
            std::string list;
            for (const Candidate* candidate : numeric) {
                list +=
                    (list.empty() ? "" : ", ") + candidate->name + " (line " + std::to_string(candidate->line) + ")";
            }
            throw SourceError{0, 0,
                              "declares " + std::to_string(numeric.size()) + " arrays of numbers, " + list +
                                  ": --array=NAME picks one"};
        }
        if (!candidates_.empty()) {
            // Without --array, a candidate that has no error was put into numeric, which is empty
            // here, so the first one must have an error to throw.
            throw *candidates_.front().error;
        }
        throw SourceError{0, 0, "declares no array with an initialiser (T name[] = { ... };)"};
    }

    // The lexer reads through this same text, so what is read from it directly moves the lexer on
    // too. The text, the choice and the mapped bytes are referred to and not copied, and must
    // outlive the reader.
    SourceText& text_;
    Lexer lexer_;
    const SourceChoice& choice_;
    std::string_view mapped_;
    OpenBrackets<Token> open_;
    std::vector<Candidate> candidates_;
};

} // namespace

// Reads the text from where it stands to its end and returns the one table chosen, or throws a
// SourceError. An empty mapped is allowed and just leaves out the reading by several threads.
SourceTable read_c_source(SourceText& text, const SourceChoice& choice, std::string_view mapped)
{
    return CReader(text, choice, mapped).read();
}

} // namespace sine_table_check
