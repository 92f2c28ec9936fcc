// The reader of Python and JSON lists: the list of numbers bound to a name
// (SINE = [...]), a key ("sine": [...]) or nothing (a file that is a
// list), or passed to numpy's array() with a dtype; of several, the one
// --array names. A Python float is binary64, and numpy converts it to the
// dtype as C converts a double.
#include "sine_table_check/read/source_table.hpp"

#include "sine_table/source_kinds.hpp"
#include "sine_table/text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sine_table_check {

namespace {

using Token = SourceToken;

// Cuts the text into tokens on demand, one for each call of next(), with no lookahead kept between
// calls: the place in text_ is all the state. python_ widens the rules with # comments, joined
// lines, single and triple quotes and string prefixes. The text is held by reference and has to
// outlive the lexer.
class Lexer {
public:
    Lexer(SourceText& text, bool python) : text_(text), python_(python) {}

    Token next()
    {
        skip();
        Token token;
        token.line = text_.line();
        token.column = text_.column();
        const int c = text_.peek();
        // At the end the token goes back as it was made, with its position set and no text;
        // callers test it against Token::end.
        if (c < 0) {
            return token;
        }
        if (is_name_start(c)) {
            // A dotted name (np.int16) as one.
            token.kind = Token::name;
            // Keeping the dots lets is_array_call compare np.array as a single text, and makes a
            // list assigned to self.sine carry the name self.sine.
            text_.read_token(token.text, [](int d, int) { return is_name_part(d) || d == '.'; });
            // A prefix has at most two characters and touches its quote. It is then overwritten by
            // the string's contents, so b'x' and 'x' give the same token. A longer name before a
            // quote stays a name.
            if (python_ && (text_.peek() == '\'' || text_.peek() == '"') && token.text.size() <= 2) {
                // A string's prefix: b'', r"", f''.
                token.kind = Token::literal;
                token.text = read_string();
            }
            return token;
        }
        // A sign is no part of the number: it comes as a punctuator before it, and read_elements
        // gathers it. A dot starts a number when a digit follows, as in .5, and is a punctuator
        // otherwise.
        if ((c >= '0' && c <= '9') || (c == '.' && text_.peek_next() >= '0' && text_.peek_next() <= '9')) {
            token.kind = Token::number;
            // Letters are taken too, so 0x1F and 12abc each come out as one token, to be accepted
            // or refused whole. A sign continues the number just after an e or E: 1e-5 is one
            // token, while 1-5 is cut into 1, - and 5.
            text_.read_token(token.text, [](int d, int last) {
                return is_name_part(d) || d == '.' || ((d == '+' || d == '-') && (last == 'e' || last == 'E'));
            });
            return token;
        }
        // In JSON a single quote opens no string and falls through to the punctuators.
        if (c == '"' || (python_ && c == '\'')) {
            token.kind = Token::literal;
            token.text = read_string();
            return token;
        }
        // Punctuators are one character each, so == arrives as two = tokens.
        token.kind = Token::punctuator;
        token.text.assign(1, static_cast<char>(c));
        text_.advance();
        return token;
    }

private:
    void skip()
    {
        // Blanks, comments and joined lines can follow one another in any order, so this goes
        // round until neither a comment nor a joined line is next.
        for (;;) {
            text_.skip_blanks(true);
            if (python_ && text_.peek() == '#') {
                while (text_.peek() >= 0 && text_.peek() != '\n') {
                    text_.advance();
                }
            } else if (python_ && text_.peek() == '\\' && text_.peek_next() == '\n') {
                // Takes the backslash and leaves the line end to the next round.
                text_.advance();
            } else {
                return;
            }
        }
    }

    // A string literal's contents, kept up to a bounded length (a key, a
    // dtype), its escapes left as they are.
    std::string read_string()
    {
        const std::uint32_t line = text_.line();
        const std::uint32_t column = text_.column();
        const int quote = text_.peek();
        text_.advance();
        bool triple = false;
        // Right after the opening quote, two more quotes open a triple-quoted string and a single
        // one closes an empty string. The pair has to be tested first, or """ would be taken for
        // an empty string with a stray quote after it. A JSON "" gets the same empty result from
        // the loop below.
        if (python_ && text_.peek() == quote && text_.peek_next() == quote) {
            text_.advance();
            text_.advance();
            triple = true;
        } else if (python_ && text_.peek() == quote) {
            text_.advance();
            return "";
        }
        std::string contents;
        int quotes = 0;
        for (;;) {
            const int c = text_.peek();
            // A line end is allowed inside triple quotes alone. The failure points at the opening
            // quote, not at the place where the search gave up.
            if (c < 0 || (c == '\n' && !triple)) {
                SourceText::fail_at(line, column, "the string that starts here is never closed");
            }
            text_.advance();
            // The character after a backslash is passed over with it, so an escaped quote cannot
            // close the string, and a run of closing quotes starts over. Neither of the two goes
            // into contents.
            if (c == '\\' && text_.peek() >= 0) {
                text_.advance();
                quotes = 0;
                continue;
            }
            if (c == quote) {
                if (!triple || ++quotes == 3) {
                    if (triple) {
                        // The first two closing quotes were stored as ordinary characters, since
                        // they could have been part of the text: for '''ab''' contents is ab''
                        // when the third arrives, and becomes ab.
                        contents.resize(contents.size() - 2);
                    }
                    return contents;
                }
            } else {
                quotes = 0;
            }
            // Beyond the bound characters are still consumed but no longer stored, so a long
            // docstring is passed over without growing the string.
            if (contents.size() < 256) {
                contents.push_back(static_cast<char>(c));
            }
        }
    }

    SourceText& text_;
    bool python_;
};

// One list that was met, read or failed. When error is set, table holds just what was read before
// the failure and must not be used; line is that of the opening bracket, for telling several lists
// apart in a message.
struct Candidate {
    SourceTable table;
    std::uint32_t line = 0;
    std::optional<SourceError> error;
};

// Goes through the file once and collects the lists as candidates; the choice among them waits
// until the end, since a later list can make an earlier one ambiguous. open_ has to follow each
// bracket taken from the lexer, because depths in it decide which list belongs to which call. The
// object serves one read(), which uses up the text and moves the result out.
class ListReader {
public:
    ListReader(SourceText& text, sine_table::SourceKind kind, const SourceChoice& choice)
        : lexer_(text, kind == sine_table::SourceKind::python), choice_(choice)
    {}

    SourceTable read()
    {
        // The last three tokens, which name a list: NAME = [, "key": [,
        // NAME = np.array([.
        std::vector<Token> before(3);
        // The window starts with three blank tokens, so before[0] to before[2] can be indexed from
        // the first token on. A list is consumed whole by read_list, and leaves just its opening
        // bracket in the window.
        for (Token token = lexer_.next();; token = lexer_.next()) {
            if (token.kind == Token::end) {
                if (!open_.empty()) {
                    open_.fail_unclosed();
                }
                break;
            }
            if (token.is('[')) {
                // The name is worked out before read_list pushes the bracket, while open_.size()
                // is still the depth that encloses the list.
                read_list(token, name_before(before));
            } else if (token.is('(') || token.is('{')) {
                open_.push(token);
                if (token.is('(') && is_array_call(before.back())) {
                    // Taken after the push, so the depth is at least 1 and 0 can stand for no open
                    // call. For SINE = np.array( at the top level the window holds SINE, = and
                    // np.array, which gives depth 1 and the name SINE.
                    array_call_ = open_.size();
                    array_name_ = before[1].is('=') && before[0].kind == Token::name ? before[0].text : "";
                }
            } else if (token.is(')') || token.is(']') || token.is('}')) {
                // A dtype outside such a call, as in np.zeros(8, dtype=float), goes by as an
                // ordinary name.
                close(token);
            } else if (token.kind == Token::name && token.text == "dtype" && array_call_ != 0) {
                read_dtype();
            }
            before.erase(before.begin());
            before.push_back(token);
        }
        return chosen();
    }

private:
    static bool is_array_call(const Token& token)
    {
        // The names are compared whole. A list passed to a function that is not among them is
        // still read, but without a name and without its dtype.
        return token.kind == Token::name &&
               (token.text == "np.array" || token.text == "numpy.array" || token.text == "np.asarray" ||
                token.text == "numpy.asarray" || token.text == "array");
    }

    // The name a list is bound to: NAME = [ or "key": [; in a call of
    // np.array, the name the call is bound to.
    std::string name_before(const std::vector<Token>& before) const
    {
        // Holds for a list that directly follows the call's parenthesis. In SINE = np.array([0,
        // 1]) the call is at depth 1 and so is open_, which gives SINE.
        if (array_call_ != 0 && array_call_ == open_.size() && before[2].is('(')) {
            return array_name_;
        }
        // A string or a name before a colon counts as a key, a name before = as a variable. A list
        // in any other place, such as an argument of another function, gets the empty name.
        if ((before[2].is('=') && before[1].kind == Token::name) ||
            (before[2].is(':') && (before[1].kind == Token::literal || before[1].kind == Token::name))) {
            return before[1].text;
        }
        return "";
    }

    // Closes the last bracket; the call of np.array, where it is that.
    void close(const Token& token)
    {
        // Has to be decided before open_.close takes the bracket off, since the comparison needs
        // the depth with the parenthesis still counted.
        const bool call_closes = open_.size() == array_call_ && token.is(')');
        open_.close(token);
        if (call_closes) {
            array_call_ = 0;
        }
    }

    // dtype=np.int16 or dtype='<i2', in the call of np.array: the type of
    // the list the call makes.
    void read_dtype()
    {
        // Both tokens are consumed here, so read() goes on with what follows the type.
        const Token equals = lexer_.next();
        const Token type = lexer_.next();
        if (!equals.is('=') || (type.kind != Token::name && type.kind != Token::literal)) {
            SourceText::fail_at(equals.line, equals.column, "a dtype that is not a name or a string");
        }
        if (candidates_.empty() || !in_call_) {
            return;
        }
        const auto dtype = sine_table::dtype_named(type.text);
        if (!dtype) {
            SourceText::fail_at(type.line, type.column,
                                "dtype " + SourceText::quoted(type.text) + " is none of the formats a table holds");
        }
        Candidate& candidate = candidates_.back();
        // Keeps the type for display as the source has it; a string gets its quotes back, as
        // single ones whichever kind it was written with.
        candidate.table.type = type.kind == Token::literal ? "'" + type.text + "'" : type.text;
        // The dtype comes after the list in the call, so the values have already been read as
        // binary64 and are converted in place.
        convert(candidate.table, *dtype->format);
    }

    // The values of a list that numpy converts to format.
    static void convert(SourceTable& table, const sine_table::Format& format)
    {
        table.format = &format;
        table.declared = true;
        for (std::size_t k = 0; k < table.values.size(); ++k) {
            const double value = table.values[k];
            const double stored = sine_table::stored_in(format, value);
            // The range is tested on the truncated value, because a conversion to an integer drops
            // the fraction first: for a most of 32767, 32767.9 is within range and 32768 is not.
            const bool out_of_range =
                format.integer && (std::trunc(value) < format.least || std::trunc(value) > format.most);
            // A value counts as not held when it is out of range, loses a fraction to an integer
            // format, or is finite and becomes infinite in a floating one. Plain rounding in a
            // floating format is not counted. A NaN in an integer format is, since it compares
            // unequal to itself.
            if (out_of_range || (format.integer && value != std::trunc(value)) ||
                (!format.integer && std::isinf(stored) && std::isfinite(value))) {
                // Details are kept for the first eight, which bounds the report, while the count
                // below goes on over all of them.
                if (table.not_held.size() < 8) {
                    table.not_held.push_back(
                        {k, table.lines[k], sine_table::round_trip_digits(*sine_table::format_named("binary64"), value),
                         stored, out_of_range || std::isinf(stored)});
                }
                ++table.not_held_count;
            }
            // Both forms are replaced, so that from here on values and binary32 describe the
            // converted number and not the one that was written.
            table.values[k] = stored;
            table.binary32[k] = static_cast<float>(stored);
        }
    }

    // Reads or skips one list whose opening bracket has just been taken, and adds a candidate
    // unless the list was skipped. The depth is noted before the push, as the level that skip_to
    // has to get back to.
    void read_list(const Token& open, const std::string& name)
    {
        const std::size_t depth = open_.size();
        open_.push(open);
        in_call_ = array_call_ != 0 && array_call_ == depth;
        // A list that --array does not name is skipped.
        if (!choice_.array.empty() && choice_.array != name) {
            open_.skip_to(depth, [&] { return lexer_.next(); });
            return;
        }
        Candidate candidate;
        candidate.table.array = name;
        candidate.line = open.line;
        // A failure is kept with the candidate instead of ending the search: names = ["a", "b"]
        // fails at its first string, and a SINE = [0, 1] after it is still found and chosen.
        try {
            read_elements(candidate.table, open);
        } catch (const SourceError& error) {
            // The rest of it, to find the lists after it.
            candidate.error = error;
            open_.skip_to(depth, [&] { return lexer_.next(); });
        }
        candidates_.push_back(std::move(candidate));
    }

    // Takes the elements up to and including the closing bracket. Each round reads one value and
    // the comma or bracket after it; a bracket at the start of a round ends the list as well,
    // which covers both [] and the trailing comma of [1, 2,], in JSON as in Python.
    void read_elements(SourceTable& table, const Token& open)
    {
        SourceValues values(table);
        for (;;) {
            Token token = lexer_.next();
            if (token.is(']')) {
                close(token);
                break;
            }
            if (token.is('[') || token.is('(')) {
                // The inner bracket goes on the stack before the failure, because read_list then
                // skips by depth and will meet the closings of both lists.
                open_.push(token);
                SourceText::fail_at(token.line, token.column, "a list of lists: a table is one list of numbers");
            }
            bool negative = false;
            std::string written;
            // Signs may be repeated: each - flips the result and + leaves it, so - -1 is 1.
            while (token.is('-') || token.is('+')) {
                negative = negative != token.is('-');
                written += token.text;
                token = lexer_.next();
            }
            if (token.kind != Token::number) {
                const std::string found = token.kind == Token::end       ? "the end of the file"
                                          : token.kind == Token::literal ? "a string"
                                                                         : SourceText::quoted(token.text);
                std::string what;
                sine_table::append(what, "%s where a number should be", found.c_str());
                SourceText::fail_at(token.line, token.column, what);
            }
            auto number = decimal_number(token.text, false);
            if (!number) {
                // Python's whole numbers in hex, octal and binary.
                if (const auto literal = c_number(token.text);
                    literal && literal->number.whole && token.text.find_first_of("uUlL") == std::string::npos) {
                    number = literal->number;
                }
            }
            if (!number) {
                SourceText::fail_at(token.line, token.column, SourceText::quoted(token.text) + " is no number");
            }
            if (negative) {
                // binary32 is held beside value and is not derived from it here, so each needs the
                // sign.
                number->value = -number->value;
                number->binary32 = -number->binary32;
            }
            values.add_written(*number, token.line, token.column);
            token = lexer_.next();
            if (token.is(']')) {
                close(token);
                break;
            }
            // Anything else is refused, so an expression such as 1/2 fails and is not read as 1.
            if (!token.is(',')) {
                std::string what;
                sine_table::append(what, "%s where a , or a ] after a value should be",
                                   token.kind == Token::end ? "the end of the file"
                                                            : SourceText::quoted(token.text).c_str());
                SourceText::fail_at(token.line, token.column, what);
            }
        }
        // An empty list is a failure and not an empty table, so a result = [] elsewhere in the
        // file does not compete with the real one.
        if (table.values.empty()) {
            SourceText::fail_at(open.line, open.column, "the list is empty");
        }
    }

    // Picks the result from the candidates: a single readable list wins, whatever others failed;
    // several are an error that lists them; with none, the first failure is reported. --array has
    // already kept other names out, so more than one can remain under it when the same name is
    // bound twice.
    SourceTable chosen()
    {
        std::vector<Candidate*> numeric;
        for (Candidate& candidate : candidates_) {
            if (!candidate.error) {
                numeric.push_back(&candidate);
            }
        }
        if (numeric.size() == 1) {
            return std::move(numeric.front()->table);
        }
        if (numeric.size() > 1) {
            std::string list;
            for (const Candidate* candidate : numeric) {
                list += (list.empty() ? "" : ", ") +
                        (candidate->table.array.empty() ? std::string("a list") : candidate->table.array) + " (line " +
                        std::to_string(candidate->line) + ")";
            }
            throw SourceError{0, 0,
                              "holds " + std::to_string(numeric.size()) + " lists of numbers, " + list +
                                  ": --array=NAME picks one"};
        }
        // No candidate is readable at this point, so each holds an error and the first can be
        // dereferenced.
        if (!candidates_.empty()) {
            throw *candidates_.front().error;
        }
        // With --array given, lists of other names left no candidate, so an empty collection means
        // the name was not found.
        if (!choice_.array.empty()) {
            throw SourceError{0, 0, "no list named " + choice_.array};
        }
        throw SourceError{0, 0, "holds no list of numbers ([...])"};
    }

    Lexer lexer_;
    // A reference to the caller's choice, which has to live as long as the reader.
    const SourceChoice& choice_;
    // The brackets now open, outermost first; its size is the depth that array_call_ is compared
    // with.
    OpenBrackets<Token> open_;
    std::vector<Candidate> candidates_;
    // The depth of the parenthesis of a call of np.array that is open, the
    // name it is bound to, and whether the last list was made in it.
    std::size_t array_call_ = 0;
    std::string array_name_;
    bool in_call_ = false;
};

} // namespace

SourceTable read_list_source(SourceText& text, sine_table::SourceKind kind, const SourceChoice& choice)
{
    return ListReader(text, kind, choice).read();
}

} // namespace sine_table_check
