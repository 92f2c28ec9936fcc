#include "sine_table_check/render/report.hpp"

#include "sine_table/text.hpp"
#include "sine_table_check/render/error_text.hpp"

#include <cstdio>

namespace sine_table_check {

using sine_table::append;
using sine_table::escaped;

namespace {

const char* entries_word(std::size_t count)
{
    return count == 1 ? "entry" : "entries";
}

const char* angles_text(AngleSet angles)
{
    return angles == AngleSet::sweep ? "the angles of the sweep" : "the nominal angles k * 0.001";
}

std::string readable_error(const Options& options, const Named& named)
{
    return readable_error_text(named.verdict.error, options.tolerance, named.beyond);
}

} // namespace

std::string row_label(std::size_t row)
{
    char label[32];
    if (row == not_finite_row) {
        return "not finite";
    }
    if (row == larger_row) {
        (void)std::snprintf(label, sizeof label, "> %g ulp", bounds.back());
    } else {
        (void)std::snprintf(label, sizeof label, "<= %g ulp", bounds[row]);
    }
    return label;
}

bool row_shown(const Summary& summary, std::size_t row)
{
    return row == 0 || row == not_finite_row || summary.rows[row] != 0;
}

std::string notes_text(const std::vector<Note>& notes)
{
    std::string out;
    for (const Note& note : notes) {
        out += note.text + "\n";
    }
    return out;
}

std::string report(const Options& options, const Table& table, const Measured& measured, const std::vector<Note>& notes)
{
    const Summary& summary = measured.summary;
    std::string out;
    append(out, "table: %s, %zu %s, against %s\n", escaped(table.name()).c_str(), summary.entries,
           entries_word(summary.entries), angles_text(options.angles));
    append(out, "correctly rounded: %zu of %zu\n", summary.correctly_rounded, summary.entries);
    if (summary.entries == 0) {
        append(out, "max error: none, the table holds no whole entry\n");
    } else {
        const Named& worst = summary.worst;
        append(out, "max error: %s ulp at entry %zu, angle %s\n", readable_error(options, worst).c_str(), worst.k,
               angle_text(worst.angle).c_str());
        append(out, "  entry %.9g, correctly rounded %.9g\n", static_cast<double>(worst.entry),
               static_cast<double>(worst.verdict.correctly_rounded));
        const Named& absolute = summary.worst_absolute;
        append(out, "max absolute error: %s at entry %zu, angle %s\n",
               absolute_error_text(absolute.angle, absolute.entry, absolute.verdict).c_str(), absolute.k,
               angle_text(absolute.angle).c_str());
    }

    // The finite rows that hold entries (the first always), then the
    // entries that are not finite.
    append(out, "errors:\n");
    for (std::size_t row = 0; row <= not_finite_row; ++row) {
        if (row_shown(summary, row)) {
            append(out, "  %-14s %7zu\n", row_label(row).c_str(), summary.rows[row]);
        }
    }
    append(out, "beyond the tolerance of %s ulp: %zu\n", options.tolerance_text.c_str(), summary.beyond);
    if (summary.first_beyond) {
        append(out, "first beyond the tolerance: entry %zu, angle %s\n", summary.first_beyond->k,
               angle_text(summary.first_beyond->angle).c_str());
    }
    out += notes_text(notes);
    if (measured.is_short()) {
        append(out, "table too short: %zu of %zu entries\n", summary.entries, measured.needed);
        const std::size_t missing = measured.needed - summary.entries;
        append(out, "verdict: the check fails, since %zu %s no entry\n", missing,
               missing == 1 ? "angle has" : "angles have");
    }
    return out;
}

std::string list_text(const Options& options, const std::vector<Named>& beyond)
{
    std::string out;
    for (const Named& named : beyond) {
        append(out, "%zu\t%s\t%.9g\t%.9g\t%s\t%s\n", named.k, angle_text(named.angle).c_str(),
               static_cast<double>(named.entry), static_cast<double>(named.verdict.correctly_rounded),
               error_text(named.angle, named.entry, named.verdict.error, options.tolerance, named.beyond).c_str(),
               absolute_error_text(named.angle, named.entry, named.verdict).c_str());
    }
    return out;
}

PlotWords plot_words(const Options& options, const Table& table, const Measured& measured,
                     const std::vector<Note>& notes)
{
    const Summary& summary = measured.summary;
    PlotWords words;
    for (const Note& note : notes) {
        words.notes.push_back(note.text);
    }
    words.name = table.name();
    if (measured.is_short()) {
        append(words.title, ": table too short, %zu of %zu entries", summary.entries, measured.needed);
        words.missing_from = degrees_of(angle_of(options.angles, summary.entries));
    }
    if (summary.entries != 0) {
        append(words.title, "%s%zu %s beyond the tolerance of %s ulp, max error %s ulp",
               measured.is_short() ? "; " : ": ", summary.beyond, entries_word(summary.beyond),
               options.tolerance_text.c_str(), readable_error(options, summary.worst).c_str());
    }
    words.subtitle = std::to_string(summary.entries) + " " + entries_word(summary.entries) + " against " +
                     angles_text(options.angles) + "; the largest error in each half degree";
    return words;
}

} // namespace sine_table_check
