/*
 * Turns the options, the measured figures and the notes into text: the report, the lines of the
 * list, and the words and figures the plot needs. Its functions return strings or a PlotWords and
 * print nothing themselves. The small helpers at the top each word one thing, and report,
 * read_as_text and plot_words share them, so that an error or a layout reads alike in the report
 * and on the plot. Optional parts, such as the use, the tone or the worst normal entry, are tested
 * before they are worded.
 */
#include "sine_table_check/render/report.hpp"

#include "sine_table/text.hpp"
#include "sine_table_check/read/source_table.hpp"
#include "sine_table_check/render/error_text.hpp"
#include "sine_table_check/render/note_words.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace sine_table_check {

using sine_table::append;
using sine_table::escaped;

namespace {

// Only 1 takes the singular, so a count of 0 reads "0 entries".
const char* entries_word(std::size_t count)
{
    return count == 1 ? "entry" : "entries";
}

// The entries' format in words; of a table kept as source, whose numbers
// have no byte order, without one.
std::string format_text(const Options& options, const sine_table::Layout& layout)
{
    std::string words = sine_table::format_words(layout);
    constexpr std::string_view order = "little-endian ";
    // The words are cut only if they start with this order, so a format worded without it is left
    // whole.
    if (options.source != nullptr && words.starts_with(order)) {
        words.erase(0, order.size());
    }
    return words;
}

// What the entries are for: their angles, and their format where it is not
// sintab.bin's.
std::string layout_text(const Options& options, const sine_table::Layout& layout)
{
    std::string text = sine_table::angles_words(layout.angles);
    if (!layout.is_default_but_angles()) {
        text += ", as " + format_text(options, layout);
    }
    return text;
}

std::string readable_error(const Options& options, const Named& named)
{
    return readable_error_text(named.verdict.error, named.entry, options.tolerance, named.beyond);
}

// What a table kept as source is, after its name: ", array sine_q15";
// nothing for bare bytes. And how its entries are stored: "int16 ".
std::string source_words(const Options& options)
{
    const SourceTable* source = options.source;
    if (source == nullptr) {
        return "";
    }
    std::string words;
    // A CSV table without a column name adds nothing, while another kind without a name falls
    // through to the words for its kind.
    if (source->kind == sine_table::SourceKind::csv) {
        words = source->array.empty() ? "" : ", column " + escaped(source->array);
    } else if (!source->array.empty()) {
        words =
            std::string(source->kind == sine_table::SourceKind::c ? ", array " : ", list ") + escaped(source->array);
    } else {
        words = ", " + std::string(sine_table::kind_words(source->kind));
    }
    return words;
}

std::string stored_words(const Options& options)
{
    // Ends in a space because report puts it straight before the word for entries, and puts an
    // empty string there for bare bytes.
    return std::string(sine_table::storage_of(*options.layout.format).spelling) + " ";
}

// The lines of an entry with the largest error: its error and where, then
// its value and what it should be, and what an ulp is where that is 0 or a
// subnormal, whose ulp is so small that any residual is a huge error.
std::string max_error_lines(const Options& options, const char* what, const Named& worst)
{
    const sine_table::Layout& layout = options.layout;
    const sine_table::Format& format = *layout.format;
    std::string out;
    append(out, "%s: %s %s at %s, angle %s\n", what, readable_error(options, worst).c_str(), error_unit(format),
           entry_words(options, worst.k).c_str(), angle_text(layout.angles, worst.angle).c_str());
    append(out, "  entry %s, correctly rounded %s", value_text(format, worst.entry).c_str(),
           value_text(format, worst.verdict.correctly_rounded).c_str());
    const auto words = tiny_ulp_words(format, worst.verdict.correctly_rounded);
    // The remark explains a huge error, so it is left out where the entry equals the correctly
    // rounded value and there is none, and where the entry is an infinity or a NaN, whose trouble
    // is not a small ulp.
    if (words && std::isfinite(worst.entry) && worst.entry != worst.verdict.correctly_rounded) {
        append(out, " (%s)", words->c_str());
    }
    out += "\n";
    return out;
}

// Whether a note says what the table is (a slip, another layout, text): it
// comes before the figures. The others (a longer file) follow them.
bool leads(const Note& note)
{
    // Notes are told apart by key, so a note with a new key leads the report unless it is named
    // here.
    return note.key != "longer-file";
}

// An absolute error of the function, and in LSB for an integer table.
std::string use_error_text(const sine_table::Layout& layout, double error)
{
    std::string text;
    append(text, "%.4g", error);
    if (layout.format->integer) {
        // scale turns units of the sine into LSB: with a scale of 32767, an error of 0.0001 is
        // shown as 3.277 LSB.
        append(text, " (%.4g LSB)", error * layout.scale);
    }
    return text;
}

std::string ordinal(unsigned n)
{
    // The last two digits decide first, since 11, 12 and 13 take "th" whatever their last digit:
    // 111 gives "111th", but 21 gives "21st".
    const unsigned tens = n % 100;
    const char* suffix = tens >= 11 && tens <= 13 ? "th"
                         : n % 10 == 1            ? "st"
                         : n % 10 == 2            ? "nd"
                         : n % 10 == 3            ? "rd"
                                                  : "th";
    return std::to_string(n) + suffix;
}

// With --use, the function's figures, and those of the tables beside it.
std::string use_text(const Options& options, const UseFigures& use)
{
    const sine_table::Layout& layout = options.layout;
    std::string out;
    // Needs options.use to be set. The std::string made here gives the format a zero-terminated
    // text, and it lives until the whole call is done, so its c_str() stays valid.
    append(out, "use: %s, from a %d-bit phase, in %s arithmetic, over the turn's %llu steps\n",
           std::string(sine_table::use_words(*options.use)).c_str(), options.phase_bits,
           options.binary32_arithmetic ? "binary32" : "exact", static_cast<unsigned long long>(use.steps));
    const std::string rule = sine_table::reading_words(layout.angles);
    // A layout without a rule for reading it has empty words, and its line is left out.
    if (!rule.empty()) {
        append(out, "  read so: %s\n", rule.c_str());
    }
    append(out, "  max error: %s at phase %llu, angle %.6f\n", use_error_text(layout, use.table.max_error).c_str(),
           static_cast<unsigned long long>(use.table.phase), use.table.degrees);
    append(out, "  rms error: %s\n", use_error_text(layout, use.table.rms_error).c_str());
    const std::string spelling(sine_table::use_spelling(*options.use));
    const std::string best = "the best for " + spelling + " (make_sintab --for=" + spelling + ")";
    // The pairs own their names but only point at the figures, which stay in use. Their order is
    // the order of the lines.
    const std::pair<std::string, const UseError*> others[] = {
        {"correctly rounded", &use.correctly_rounded},
        {best, &use.best_table},
        {"entries of infinite precision", &use.method},
    };
    append(out, "  of other tables of the layout, read so:\n");
    for (const auto& [name, error] : others) {
        append(out, "    %s: max %s, rms %s\n", name.c_str(), use_error_text(layout, error->max_error).c_str(),
               use_error_text(layout, error->rms_error).c_str());
    }
    if (use.tone) {
        const ToneFigures& tone = *use.tone;
        append(out, "  tone: %llu %s in %llu samples: SFDR %.2f dBc, THD %.2f dB, SINAD %.2f dB\n",
               static_cast<unsigned long long>(options.tone), options.tone == 1 ? "cycle" : "cycles",
               static_cast<unsigned long long>(options.samples), tone.sfdr_dbc, tone.thd_db, tone.sinad_db);
        append(out, "  largest spur: bin %llu", static_cast<unsigned long long>(tone.spur_bin));
        // A spur_harmonic of 0 means that the spur is no harmonic, and the line then ends after
        // the bin.
        if (tone.spur_harmonic != 0) {
            append(out, ", the %s harmonic", ordinal(tone.spur_harmonic).c_str());
        }
        out += "\n";
    }
    return out;
}

} // namespace

std::string row_label(std::size_t row, const char* unit)
{
    char label[32];
    // The two special rows must be dealt with before bounds[row] is read, because they have no
    // bound of their own. The row of larger errors borrows the last bound, with ">" in place of
    // "<=".
    if (row == not_finite_row) {
        return "not finite";
    }
    if (row == larger_row) {
        (void)std::snprintf(label, sizeof label, "> %g %s", bounds.back(), unit);
    } else {
        (void)std::snprintf(label, sizeof label, "<= %g %s", bounds[row], unit);
    }
    return label;
}

bool row_shown(const Summary& summary, std::size_t row)
{
    // The first row and the one for entries not finite are shown even at 0, so the report states
    // outright that there are none; other empty rows are dropped.
    return row == 0 || row == not_finite_row || summary.rows[row] != 0;
}

std::string notes_text(const Options& options, const char* table_name, const std::vector<Note>& notes)
{
    std::string out;
    for (const Note& note : notes) {
        // Each note ends its own line, so an empty list gives an empty string.
        out += note_text(options, table_name, note) + "\n";
    }
    return out;
}

std::string read_as_text(const Options& options, const Note& note)
{
    // Needs both note.reading and note.read_as. Callers test read_as alone, so a note that carries
    // the figures must carry their layout too.
    const sine_table::Layout& reading = *note.reading;
    const Summary& summary = *note.read_as;
    std::string text = "read as " + format_text(options, reading);
    // The angles are named only where they differ from those the options ask for.
    if (reading.angles != options.layout.angles) {
        text += " for " + sine_table::angles_words(reading.angles);
    }
    // The unit is that of the layout read, not of the options' layout, as the two formats may
    // differ.
    const char* unit = error_unit(*reading.format);
    append(text, ": %zu of %zu correctly rounded", summary.correctly_rounded, summary.entries);
    // With no entries there is no worst one to name.
    if (summary.entries != 0) {
        append(text, ", max error %s %s at entry %zu", readable_error(options, summary.worst).c_str(), unit,
               summary.worst.k);
    }
    append(text, ", %zu beyond the tolerance of %s %s", summary.beyond, options.tolerance_text.c_str(), unit);
    return text;
}

std::string report(const Options& options, const Table& table, const Measured& measured, const std::vector<Note>& notes)
{
    const Summary& summary = measured.summary;
    const sine_table::Layout& layout = options.layout;
    const sine_table::AngleSet& angles = layout.angles;
    const char* unit = error_unit(*layout.format);
    std::string out;
    // What the table is, first, with the figures of the table read so;
    // then the figures of the table as the options read it, said to be so.
    bool diagnosed = false;
    // The first of two passes over the notes: this one writes those that lead, and the one after
    // the histogram writes the rest, so each note appears once.
    for (const Note& note : notes) {
        if (leads(note)) {
            out += note_text(options, table.name(), note) + "\n";
            if (note.read_as) {
                out += "  " + read_as_text(options, note) + "\n";
            }
            // A table made for a use is read as the options read it.
            diagnosed = diagnosed || note.key != "made-for-use";
        }
    }
    // Without this line a reader could take the figures that follow for those of the reading a
    // note has just proposed.
    if (diagnosed) {
        append(out, "the figures below are for the table as the options read it: %s, %s\n",
               format_text(options, layout).c_str(), sine_table::angles_words(angles).c_str());
    }
    // The stored type stands between the count and its noun, as in "1024 int16 entries", and only
    // for a table kept as source.
    append(out, "table: %s%s, %zu %s%s, against %s\n", escaped(table.name()).c_str(), source_words(options).c_str(),
           summary.entries, options.source != nullptr ? stored_words(options).c_str() : "",
           entries_word(summary.entries), layout_text(options, layout).c_str());
    append(out, "correctly rounded: %zu of %zu\n", summary.correctly_rounded, summary.entries);
    if (summary.entries == 0) {
        append(out, "max error: none, the table holds no whole entry\n");
    } else {
        out += max_error_lines(options, "max error", summary.worst);
        // Present only when measuring found such an entry to report apart from the worst of all,
        // whose ulp may be tiny.
        if (measured.worst_normal) {
            out += max_error_lines(options, "max error where the correctly rounded value is normal",
                                   *measured.worst_normal);
        }
        // The largest absolute error may belong to another entry than the largest error above, so
        // it has its own place and angle.
        const Named& absolute = summary.worst_absolute;
        append(out, "max absolute error: %s at %s, angle %s\n",
               absolute_error_text(layout, absolute.angle, absolute.entry, absolute.verdict).c_str(),
               entry_words(options, absolute.k).c_str(), angle_text(angles, absolute.angle).c_str());
    }

    // The finite rows that hold entries (the first always), then the
    // entries that are not finite.
    append(out, "errors:\n");
    // The bound is inclusive because the row for entries not finite is the last, and it has a
    // count like the others.
    for (std::size_t row = 0; row <= not_finite_row; ++row) {
        if (row_shown(summary, row)) {
            append(out, "  %-14s %7zu\n", row_label(row, unit).c_str(), summary.rows[row]);
        }
    }
    append(out, "beyond the tolerance of %s %s: %zu\n", options.tolerance_text.c_str(), unit, summary.beyond);
    if (summary.first_beyond) {
        append(out, "first beyond the tolerance: %s, angle %s\n", entry_words(options, summary.first_beyond->k).c_str(),
               angle_text(angles, summary.first_beyond->angle).c_str());
    }
    for (const Note& note : notes) {
        if (!leads(note)) {
            out += note_text(options, table.name(), note) + "\n";
        }
    }
    if (measured.use) {
        out += use_text(options, *measured.use);
    }
    if (measured.is_short()) {
        append(out, "table too short: %zu of %zu entries\n", summary.entries, measured.needed);
        // Both counts are unsigned, so the subtraction relies on is_short() holding only where
        // entries is below needed. With 1000 of 1024 entries, 24 angles have no entry.
        const std::size_t missing = measured.needed - summary.entries;
        append(out, "verdict: the check fails, since %zu %s no entry\n", missing,
               missing == 1 ? "angle has" : "angles have");
    }
    return out;
}

std::string list_text(const Options& options, const std::vector<Named>& listed)
{
    std::string out;
    const sine_table::Layout& layout = options.layout;
    for (const Named& named : listed) {
        out += std::to_string(named.k);
        // The fields are built anew for each entry and kept in the braced list for the whole inner
        // loop. Each is written after a tab, so the line starts with the bare index, and the order
        // here is the order of the columns.
        for (const std::string& field :
             {angle_text(layout.angles, named.angle), value_text(*layout.format, named.entry),
              value_text(*layout.format, named.verdict.correctly_rounded),
              error_text(layout, named.angle, named.entry, named.verdict.error, options.tolerance, named.beyond),
              absolute_error_text(layout, named.angle, named.entry, named.verdict)}) {
            out.push_back('\t');
            out += field;
        }
        if (const std::uint32_t line = line_of(options, named.k)) {
            out.push_back('\t');
            out += std::to_string(line);
        }
        out.push_back('\n');
    }
    return out;
}

PlotWords plot_words(const Options& options, const Table& table, const Measured& measured,
                     const std::vector<Note>& notes)
{
    const Summary& summary = measured.summary;
    PlotWords words;
    for (const Note& note : notes) {
        // A note gives one line, or two where it carries a reading. The second is the text that
        // report indents under the note, here without the indent.
        words.notes.push_back(note_text(options, table.name(), note));
        if (note.read_as) {
            words.notes.push_back(read_as_text(options, note));
        }
    }
    words.name = table.name();
    words.unit = error_unit(*options.layout.format);
    words.angles = options.layout.angles;
    // Otherwise normal_most keeps the value it was made with.
    if (measured.worst_normal) {
        words.normal_most = measured.worst_normal->verdict.error;
    }
    if (measured.is_short()) {
        append(words.title, ": table too short, %zu of %zu entries", summary.entries, measured.needed);
        // Entries count from 0, so the number present is also the index of the first one absent:
        // with 1000 entries, 0 to 999 are there and the gap starts at the angle of entry 1000.
        words.missing_from = degrees_of(angle_of(options.layout.angles, summary.entries));
    }
    if (summary.entries != 0) {
        const char* unit = error_unit(*options.layout.format);
        // The title begins with its separator, as it is kept apart from the name. A short table
        // already has ": table too short, 1000 of 1024 entries", so this part joins it with "; ".
        // An empty table skips it, having no worst error.
        append(words.title, "%s%zu %s beyond the tolerance of %s %s, max error %s %s",
               measured.is_short() ? "; " : ": ", summary.beyond, entries_word(summary.beyond),
               options.tolerance_text.c_str(), unit, readable_error(options, summary.worst).c_str(), unit);
    }
    words.subtitle = std::to_string(summary.entries) + " " + entries_word(summary.entries) + " against " +
                     layout_text(options, options.layout) + "; the largest error in each half degree";
    // Without measured.use, figures stays null, and use_panels_height then gives 0 and
    // put_use_panels writes nothing.
    if (measured.use) {
        const UseFigures& use = *measured.use;
        const sine_table::Layout& layout = options.layout;
        UsePlot& plot = words.use;
        // A pointer into measured, not a copy, so measured must outlive the words and the drawing
        // of the plot.
        plot.figures = &use;
        plot.unit = layout.format->integer ? "LSB" : "";
        // The panel multiplies errors by this. For an integer table it is the scale, so errors
        // come out in LSB; otherwise 1 leaves them in units of the sine.
        plot.per_unit = layout.format->integer ? layout.scale : 1;
        plot.samples = options.samples;
        append(plot.function_title, "the function's error, %s from a %d-bit phase: max %s, rms %s",
               std::string(sine_table::use_words(*options.use)).c_str(), options.phase_bits,
               use_error_text(layout, use.table.max_error).c_str(),
               use_error_text(layout, use.table.rms_error).c_str());
        // tone_title stays empty without a tone, when its panel isn't drawn either.
        if (use.tone) {
            append(plot.tone_title, "a tone of %llu %s in %llu samples: SFDR %.2f dBc, THD %.2f dB, SINAD %.2f dB",
                   static_cast<unsigned long long>(options.tone), options.tone == 1 ? "cycle" : "cycles",
                   static_cast<unsigned long long>(options.samples), use.tone->sfdr_dbc, use.tone->thd_db,
                   use.tone->sinad_db);
        }
    }
    return words;
}

} // namespace sine_table_check
