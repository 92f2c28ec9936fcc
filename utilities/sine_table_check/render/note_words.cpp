/*
 * Turns the findings of the diagnosis into single lines of English. note_text picks a writer by
 * the note's key, and a key that it does not test for falls through to slip_text, which joins the
 * phrases that part_words gives for the note's parts. The writers fetch their figures by name
 * through three small lookups, which answer zero or an empty string for a parameter that is
 * absent. Nothing is kept between calls: a line depends on the note, the options and the table's
 * name alone. Where options.source is set the words speak of a table and its values, else of a
 * file and its bytes.
 */
#include "sine_table_check/render/note_words.hpp"

#include "sine_table/layout_options.hpp"
#include "sine_table/table_use.hpp"
#include "sine_table/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <variant>

namespace sine_table_check {

using sine_table::append;
using sine_table::escaped;

namespace {

// An absent parameter reads as 0, so a misspelt name puts a 0 in the sentence instead of failing.
// One that is present must hold a long long: std::get throws std::bad_variant_access for another
// alternative, even a double.
long long integer(const std::vector<NoteParameter>& parameters, const std::string& name)
{
    const NoteParameter* parameter = find_parameter(parameters, name);
    return parameter != nullptr ? std::get<long long>(parameter->value) : 0;
}

// As integer(), for a parameter stored as a double; a whole number stored as a long long does not
// convert, but throws.
double number(const std::vector<NoteParameter>& parameters, const std::string& name)
{
    const NoteParameter* parameter = find_parameter(parameters, name);
    return parameter != nullptr ? std::get<double>(parameter->value) : 0;
}

// As integer(), for a parameter stored as a string. It returns a copy, so a caller that needs a
// char pointer takes c_str() within the same full expression or keeps the string in a local first.
std::string text(const std::vector<NoteParameter>& parameters, const std::string& name)
{
    const NoteParameter* parameter = find_parameter(parameters, name);
    return parameter != nullptr ? std::get<std::string>(parameter->value) : "";
}

// A command line's arguments, as one would type them.
std::string arguments_text(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

// A whole scale is printed with all its digits, since "%.6g" would turn 8388608 into 8.38861e+06;
// a scale with a fraction, such as 0.5, keeps up to six significant digits.
std::string scale_text(double scale)
{
    char words[32];
    (void)std::snprintf(words, sizeof words, scale == std::nearbyint(scale) ? "%.0f" : "%.6g", scale);
    return words;
}

// What the entries are where they hold another function of their angles.
std::string_view function_words(std::string_view key)
{
    // Whatever is not one of the three keys tested is worded as turns, so callers must pass only
    // keys of this family; a new function of the angles needs its own case here.
    return key == "cosine"     ? "the entries are the cosines of their angles, not the sines"
           : key == "radians"  ? "the entries are the sines of their angles taken in radians, not degrees"
           : key == "gradians" ? "the entries are the sines of their angles taken in gradians, not degrees"
                               : "the entries are the sines of their angles taken in turns, not degrees";
}

// A slip's part in words, or "" where another part says it; an integer
// reading says it holds what held names, the sines or the values.
std::string part_words(const NotePart& part, std::string_view held, bool kept_as_source)
{
    // The branches run from exact keys to those told by the format alone. Parts such as
    // "truncated" or "wrapped" may carry a format too, so they must be tested before the format
    // branches, which would otherwise describe them as a plain reading of the file.
    const std::string& key = part.key;
    const std::vector<NoteParameter>& found = part.parameters;
    std::string words;
    if (key == "cosine" || key == "radians" || key == "gradians" || key == "turns") {
        words = function_words(key);
    } else if (key == "negated+cosine") {
        // This has to come before the "negated+" prefix below, which would give "the cosines of
        // their angles, not the sines, negated".
        words = "the entries are the negated cosines of their angles, not the sines";
    } else if (key.starts_with("negated+")) {
        // "negated+" is 8 characters long, so substr(8) leaves the function's key:
        // "negated+radians" gives "radians".
        words = std::string(function_words(std::string_view(key).substr(8))) + ", negated";
    } else if (key == "descending") {
        words = "the entries are in descending order: the last is for the first angle";
    } else if (key == "interleaved") {
        words = "the entries are interleaved with the cosines: each sine is followed by the cosine of its angle";
    } else if (key == "doubled" || key == "halved") {
        words = "the entries are the sines of their angles " + key;
    } else if (key == "pi") {
        append(words, "the entries are the sines of their angles as if pi were %.5g", number(found, "pi"));
    } else if (key == "offset") {
        append(words, "the entries are the sines of their angles offset by %+.6g degrees",
               number(found, "offset_degrees"));
    } else if (key == "shift") {
        const long long shift = integer(found, "shift");
        // The sign goes into the words and n carries the size. A shift of -2 reads "shifted by -2
        // entries: entry k holds the sine of angle k - 2, so each sine comes 2 entries late"; a
        // shift of +1 reads "entry" and "early".
        const long long n = std::llabs(shift);
        const char* entries = n == 1 ? "entry" : "entries";
        append(words,
               "the entries are shifted by %+lld %s: entry k holds the sine of angle k %c %lld, so each sine comes "
               "%lld %s %s",
               shift, entries, shift > 0 ? '+' : '-', n, n, entries, shift > 0 ? "early" : "late");
    } else if (key == "negated") {
        words = "the entries are negated: each is minus the sine of its angle";
    } else if (key == "scaled" || key == "scaled+offset") {
        words = "the entries are the sines scaled by " + scale_text(number(found, "scale"));
        if (key == "scaled+offset") {
            append(words, " and offset by %+.6g", number(found, "offset"));
        }
    } else if (key == "header") {
        append(words, "the entries start after a header of %lld bytes", integer(found, "header_bytes"));
    } else if (key == "big-endian") {
        // After another format, which says the byte order itself.
        if (part.format == nullptr) {
            // With a format present words stays empty, and slip_text leaves an empty phrase out
            // along with its ", and ".
            words = "each entry's 4 bytes are in big-endian order, most significant first";
        }
    } else if (key == "truncated") {
        words = "the scaled sines are truncated toward zero, as a cast to an integer does, not rounded to nearest: "
                "round them before the cast";
    } else if (key == "floored") {
        words = "the scaled sines are rounded down, as a cast of a positive value does, not to nearest: add 0.5 "
                "before the cast, or round them";
    } else if (key == "wrapped") {
        // The part must carry its format here: it is dereferenced without a test, to name the type
        // whose largest value is "most".
        append(words,
               "the scaled sines past %s, the largest of %s, wrapped around to the other end of the range instead of "
               "saturating: clamp them, or scale by %s",
               scale_text(number(found, "most")).c_str(), std::string(part.format->words).c_str(),
               scale_text(number(found, "scale_that_fits")).c_str());
    } else if (part.format != nullptr && part.format->integer) {
        // A byte has no order, nor does a number written in source.
        const std::string order = part.format->bytes > 1 && !kept_as_source ? text(found, "byte_order") + " " : "";
        // held is a string_view, which need not end in a null character, so it is printed by its
        // length with "%.*s".
        append(words, "the %s holds %s%s, the %.*s", kept_as_source ? "table" : "file", order.c_str(),
               std::string(part.format->words).c_str(), static_cast<int>(held.size()), held.data());
        // Presence is tested, not the value: integer() gives 0 both for an absent q and for Q0.
        if (find_parameter(found, "q") != nullptr) {
            append(words, " in Q%lld fixed point", integer(found, "q"));
        }
        append(words, " scaled by %s", scale_text(number(found, "scale")).c_str());
        // The sign becomes a word and the size is printed without it, so an offset of -0.5 reads
        // "minus 0.5"; an offset that is zero or absent adds nothing.
        if (const double offset = number(found, "offset"); offset != 0) {
            append(words, " %s %s", offset > 0 ? "plus" : "minus", scale_text(std::fabs(offset)).c_str());
        }
    } else if (part.format != nullptr && kept_as_source) {
        append(words, "the table holds %s values", std::string(part.format->words).c_str());
    } else if (part.format != nullptr) {
        // Only big-endian order is named for these values; any other order is left unsaid.
        append(words, "the file holds %s%s values, %lld bytes an entry",
               text(found, "byte_order") == "big-endian" ? "big-endian " : "", std::string(part.format->words).c_str(),
               integer(found, "bytes"));
    }
    // Still empty where no branch matched, which the caller takes as nothing to say.
    return words;
}

// A slip's note: its parts' words, and the angles its entries are for
// where they are not the table's, with what the option that reads it
// right is, where that is all.
std::string slip_text(const Options& options, const Note& note)
{
    const sine_table::AngleSet& base = options.layout.angles;
    std::string words;
    // What the integers hold: the sines, or where another part says they
    // are the cosines, the values.
    const bool cosines = std::any_of(note.parts.begin(), note.parts.end(), [](const NotePart& part) {
        // All the parts are looked at before any is worded, because the integer part's phrase
        // depends on whether a cosine part stands anywhere in the list, even after it.
        return part.key == "cosine" || part.key == "negated+cosine";
    });
    for (const NotePart& part : note.parts) {
        const std::string said = part_words(part, cosines ? "values" : "sines", options.source != nullptr);
        if (!said.empty()) {
            words += (words.empty() ? "" : ", and ") + said;
        }
    }
    std::string line = "note: ";
    // With no parts there is no phrase to join, so the sentence comes from the angles alone. The
    // angles named are the ones opposite to the layout's: a sweep layout gets the nominal angles,
    // and any other gets the sweep's.
    if (note.parts.empty()) {
        line += !note.other_angles ? "the entries are the sines of their angles"
                : base == sine_table::AngleSet::sweep
                    ? "the entries are for the nominal angles k * 0.001, not the sweep's"
                    : "the entries are for the angles of the sweep, not the nominal ones";
    } else {
        line += words;
        if (note.other_angles) {
            line += base == sine_table::AngleSet::sweep ? ", for the nominal angles k * 0.001"
                                                        : ", for the angles of the sweep";
        }
    }
    if (note.count) {
        append(line, " (%zu of %zu entries)", note.count->close, note.count->of);
    }
    // options_check tells options that check the table as it stands from those that only read its
    // entries or bytes; the arguments close the line in either case.
    if (!note.options.empty()) {
        line += note.options_check          ? ": check it with "
                : options.source != nullptr ? ": its entries read with "
                                            : ": its bytes read with ";
        line += arguments_text(note.options);
    }
    return line;
}

// Another layout's note: the layout in words and the options that check it;
// of a table kept as source, whose values have no byte order, what its
// array holds.
std::string layout_text(const Options& options, const Note& note)
{
    // A layout note must carry its reading, and that reading its format: both are dereferenced
    // without a test.
    const sine_table::Layout& layout = *note.reading;
    const sine_table::Format& format = *layout.format;
    std::string held = std::to_string(layout.entries()) + " ";
    if (format.bytes > 1 && options.source == nullptr) {
        held += layout.big_endian ? "big-endian " : "little-endian ";
    }
    held += std::string(format.words) + (format.integer ? "" : " values");
    std::string sines = "the sines of " + sine_table::angles_words(layout.angles);
    if (format.integer) {
        sines += ", scaled by " + sine_table::number_text(layout.scale);
        if (layout.offset != 0) {
            sines += (layout.offset > 0 ? " plus " : " minus ") + sine_table::number_text(std::fabs(layout.offset));
        }
        // The Q name is added only where q_bits finds one for this layout; the scale before it is
        // printed regardless.
        if (const auto q = sine_table::q_bits(layout)) {
            sines += " (Q" + std::to_string(*q) + ")";
        }
    }
    return std::string("note: the ") + (options.source == nullptr ? "file" : "table") + " holds " + held + ", " +
           sines + ": check it with " + arguments_text(note.options);
}

// A file of text: its first line, or a long one by its start alone, which
// says what the text is.
std::string text_text(const Note& note)
{
    const std::string& first_line = note.quoted;
    // A line of 60 characters is quoted whole, and one of 61 by its first 40. The cut is made
    // before escaping, so it cannot split an escape sequence, though the quoted text may then be
    // longer than 40.
    constexpr std::size_t shown = 60;
    constexpr std::size_t start = 40;
    const std::string line = "note: the file holds text, not binary32 values; its first line ";
    if (first_line.size() <= shown) {
        return line + "is \"" + escaped(first_line) + "\"";
    }
    return line + "begins \"" + escaped(first_line.substr(0, start)) + "\"";
}

// The notes of a table kept as source.
std::string source_text(const Options& options, const Note& note)
{
    const std::vector<NoteParameter>& p = note.parameters;
    std::string line;
    if (note.key == "declared-size") {
        const std::string array = escaped(text(p, "array"));
        const long long declared = integer(p, "declared");
        const long long given = integer(p, "initialised");
        // Declared with 10 and given 7, the array has its last 10 - 7 = 3 entries filled with
        // zeros.
        append(line,
               "note: the array %s is declared with %lld entries, and its initialiser gives %lld: the compiler fills "
               "the last %lld with zeros; give all %lld values, or declare it %s[] to size it by them",
               array.c_str(), declared, given, declared - given, declared, array.c_str());
    } else if (note.key == "not-held") {
        const long long count = integer(p, "count");
        // out_of_range chooses two pieces that must agree: "is out of the range of" is followed by
        // the type alone, while "is no whole number, which is all" needs "holds" after the type to
        // finish the clause.
        append(line, "note: %s: %s %s %s, and the compiler stores %s",
               entry_words(options, static_cast<std::size_t>(integer(p, "entry"))).c_str(),
               escaped(text(p, "written")).c_str(),
               integer(p, "out_of_range") != 0 ? "is out of the range of" : "is no whole number, which is all",
               (escaped(text(p, "type")) + (integer(p, "out_of_range") != 0 ? "" : " holds")).c_str(),
               sine_table::number_text(number(p, "stored")).c_str());
        // The line quotes one entry only; the count appears when it stands for several.
        if (count > 1) {
            append(line, " (%lld values so)", count);
        }
        line += "; write each value as the type holds it";
    } else if (note.key == "angle-column") {
        // This only chooses the unit's name: both angles are printed as they were stored, with no
        // conversion.
        const bool radians = integer(p, "radians") != 0;
        append(line,
               "note: the angle column %s disagrees with the layout's angles in %lld of %lld rows: the first, %s, "
               "gives %s where the layout's angle is %s %s; check it with the --angles it was made for",
               escaped(text(p, "column")).c_str(), integer(p, "count"), integer(p, "of"),
               entry_words(options, static_cast<std::size_t>(integer(p, "entry"))).c_str(),
               sine_table::number_text(number(p, "angle")).c_str(),
               sine_table::number_text(number(p, "layout_angle")).c_str(), radians ? "radians" : "degrees");
    } else {
        // Reached for "too-few-digits", the last of the four keys that note_text sends here. Such
        // a note must carry its count, which is read without the test that slip_text makes.
        append(line,
               "note: the values are printed with \"%s\", too few digits for %s: printed so, %zu of %zu entries can "
               "be correctly rounded; print them with \"%s\", whose digits read back bit for bit",
               text(p, "printed").c_str(), text(p, "format").c_str(), note.count->close, note.count->of,
               text(p, "round_trip").c_str());
    }
    return line;
}

// A file longer than its entries.
std::string longer_text(const Options& options, const char* table_name, const Note& note)
{
    const sine_table::Layout& layout = options.layout;
    const sine_table::AngleSet& angles = layout.angles;
    const char* whose = angles == sine_table::AngleSet::sweep     ? "the sweep's"
                        : angles == sine_table::AngleSet::nominal ? "the nominal angles'"
                                                                  : "the layout's";
    const long long entries = integer(note.parameters, "checked_entries");
    std::string line;
    if (options.source != nullptr) {
        // The note gives the size in bytes even for a table kept as source, so it is divided by
        // the size of an entry: 400 bytes at 4 an entry are 100 entries.
        append(line, "note: %s holds %lld entries; only its first %lld, %s, are checked", escaped(table_name).c_str(),
               integer(note.parameters, "bytes") / static_cast<long long>(layout.entry_bytes()), entries, whose);
        return line;
    }
    // Without a header the words read like "only its first 40, the sweep's 10 entries"; with one,
    // "the header and 10 entries" takes the place of whose angles they are.
    append(line, "note: %s holds %lld bytes; only its first %lld, %s %lld %s, are checked", escaped(table_name).c_str(),
           integer(note.parameters, "bytes"), integer(note.parameters, "checked_bytes"),
           layout.header == 0 ? whose : "the header and", entries, entries == 1 ? "entry" : "entries");
    return line;
}

} // namespace

// The key decides which fields of the note must be filled, since each writer reads its own without
// checking.
std::string note_text(const Options& options, const char* table_name, const Note& note)
{
    if (note.key == "layout") {
        return layout_text(options, note);
    }
    if (note.key == "text") {
        return text_text(note);
    }
    if (note.key == "compressed") {
        return "note: the file is " + text(note.parameters, "compression") + "-compressed: decompress it first (" +
               text(note.parameters, "command") + ")";
    }
    if (note.key == "longer-file") {
        return longer_text(options, table_name, note);
    }
    if (note.key == "made-for-use") {
        // The use must be a name that use_named knows, as its result is dereferenced at once; the
        // same name is then repeated in both options that the line suggests.
        const std::string use = text(note.parameters, "use");
        return "note: each entry is the one that serves " +
               std::string(sine_table::use_words(*sine_table::use_named(use))) + " best (make_sintab --for=" + use +
               "), rounded, not the correctly rounded sine: --use=" + use + " measures the function it was made for";
    }
    if (note.key == "declared-size" || note.key == "not-held" || note.key == "angle-column" ||
        note.key == "too-few-digits") {
        return source_text(options, note);
    }
    // Every other key is taken for a slip, so a new kind of note needs its own test above, or its
    // line is built from its parts and angles alone.
    return slip_text(options, note);
}

} // namespace sine_table_check
