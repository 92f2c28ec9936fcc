#include "sine_table_check/render/json_report.hpp"

#include "sine_table_check/read/source_table.hpp"

#include "sine_table/layout_options.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/render/error_text.hpp"
#include "sine_table_check/render/json.hpp"
#include "sine_table_check/render/note_words.hpp"
#include "sine_table_check/render/report.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <variant>

namespace sine_table_check {

namespace {

// A value of the format: as a number (null where not finite), as the report
// prints it, and its bits as the format stores them.
void add_value(JsonObject& object, const std::string& key, const sine_table::Format& format, double value,
               std::uint64_t bits)
{
    char hex[24];
    (void)std::snprintf(hex, sizeof hex, "0x%0*llx", static_cast<int>(2 * format.bytes),
                        static_cast<unsigned long long>(bits));
    object.add(key, json_number(value))
        .add(key + "_text", json_string(value_text(format, value)))
        .add(key + "_bits", json_string(hex));
}

// An error, in ulps or absolute: a number, or null with its kind.
void add_error(JsonObject& object, const std::string& key, double error, double entry, const std::string& text)
{
    object.add(key, json_number(error));
    if (!std::isfinite(error)) {
        object.add(key + "_kind", json_string(not_finite_kind(entry)));
    }
    object.add(key + "_text", json_string(text));
}

// An angle as the report prints it, and as a number of degrees.
void add_angle(JsonObject& object, const sine_table::AngleSet& angles, Angle angle)
{
    object.add("angle", json_string(angle_text(angles, angle))).add("angle_degrees", json_number(degrees_of(angle)));
}

// The errors of a named entry, the exact ones rounded to doubles (a
// verdict's are within some 2^-19 of them, short of a double's digits), or
// the verdict's where they are not finite.
ExactErrors errors_of(const Named& named)
{
    return named.exact.value_or(ExactErrors{named.verdict.error, named.verdict.absolute_error});
}

// An entry that the report names, with its error in ulps printed as given.
JsonObject named_entry(const sine_table::Layout& layout, const Named& named, double error,
                       const std::string& error_text)
{
    const sine_table::Format& format = *layout.format;
    JsonObject object;
    object.add("entry", json_number(named.k));
    add_angle(object, layout.angles, named.angle);
    add_value(object, "value", format, named.entry, named.bits);
    add_value(object, "correctly_rounded", format, named.verdict.correctly_rounded,
              format.encode(format, named.verdict.correctly_rounded).value_or(0));
    add_error(object, "ulps", error, named.entry, error_text);
    // Where the correctly rounded value is 0 or subnormal, what an ulp is
    // there: the least subnormal.
    if (!sine_table::is_normal_value(format, named.verdict.correctly_rounded)) {
        object.add("ulp", json_number(std::ldexp(1.0, sine_table::least_subnormal_exponent(format))));
    }
    return object;
}

void add_absolute(const sine_table::Layout& layout, JsonObject& object, const Named& named, double error)
{
    add_error(object, "absolute_error", error, named.entry,
              absolute_error_text(layout, named.angle, named.entry, named.verdict));
}

// The entry with the largest error, as the report names it.
// Where the table is kept as source, the line of the entry.
void add_line(const Options& options, JsonObject& object, std::size_t k)
{
    if (const std::uint32_t line = line_of(options, k)) {
        object.add("line", json_number(static_cast<std::size_t>(line)));
    }
}

std::string worst_object(const Options& options, const sine_table::Layout& layout, const Named& worst)
{
    JsonObject object =
        named_entry(layout, worst, errors_of(worst).ulps,
                    readable_error_text(worst.verdict.error, worst.entry, options.tolerance, worst.beyond));
    if (layout == options.layout) {
        add_line(options, object, worst.k);
    }
    return object.text();
}

// The layout checked against, where it is not sintab.bin's: its angles and
// format in words, the unit of the errors and the arguments that choose it.
std::string layout_object(const sine_table::Layout& layout)
{
    JsonArray arguments;
    for (const std::string& argument : sine_table::layout_arguments(layout)) {
        arguments.add(json_string(argument));
    }
    JsonObject object;
    object.add("angles", json_string(sine_table::angles_words(layout.angles)))
        .add("format", json_string(sine_table::format_words(layout)))
        .add("unit", json_string(error_unit(*layout.format)))
        .add("options", arguments.text());
    return object.text();
}

// What a table kept as source declares: its kind, its array, list or
// column, its element type, and a declared size beyond its initialiser.
std::string source_object(const SourceTable& source)
{
    JsonObject object;
    object.add("kind", json_string(sine_table::kind_spelling(source.kind)))
        .add("array", source.array.empty() ? "null" : json_string(sine_table::escaped(source.array)))
        .add("type", source.type.empty() ? "null" : json_string(sine_table::escaped(source.type)))
        .add("format", json_string(source.format->spelling))
        .add("declared_size", source.declared_size ? json_number(*source.declared_size) : "null")
        .add("initialised", json_number(source.declared_size ? source.initialised : source.count()));
    return object.text();
}

std::string table_object(const Options& options, const Table& table, const Summary& summary)
{
    JsonObject object;
    object.add("name", json_string(sine_table::escaped(table.name())))
        .add("name_hex", json_hex(table.name()))
        .add("entries", json_number(summary.entries))
        .add("bytes", table.size() ? std::to_string(*table.size()) : "null");
    if (options.source != nullptr) {
        object.add("source", source_object(*options.source));
    }
    return object.text();
}

std::string histogram(const Summary& summary, const char* unit)
{
    JsonArray rows;
    for (std::size_t row = 0; row <= not_finite_row; ++row) {
        if (!row_shown(summary, row)) {
            continue;
        }
        JsonObject object;
        object.add("label", json_string(row_label(row, unit)));
        if (row < bounds.size()) {
            object.add("at_most_ulps", json_number(bounds[row]));
        }
        object.add("count", json_number(summary.rows[row]));
        rows.add(object.text());
    }
    return rows.text();
}

// What a note found: an integer, a number or a string.
std::string parameter_value(const NoteParameter& parameter)
{
    if (const auto* integer = std::get_if<long long>(&parameter.value)) {
        return std::to_string(*integer);
    }
    if (const auto* number = std::get_if<double>(&parameter.value)) {
        return json_number(*number);
    }
    return json_string(std::get<std::string>(parameter.value));
}

// The figures of the table read as a note says.
std::string read_as_object(const Options& options, const Note& note)
{
    const sine_table::Layout& reading = *note.reading;
    const Summary& summary = *note.read_as;
    JsonObject object;
    object.add("layout", layout_object(reading))
        .add("entries", json_number(summary.entries))
        .add("correctly_rounded", json_number(summary.correctly_rounded));
    object.add("max_error", summary.entries == 0 ? "null" : worst_object(options, reading, summary.worst));
    object.add("beyond_tolerance", json_number(summary.beyond));
    return object.text();
}

std::string note_object(const Options& options, const char* table_name, const Note& note)
{
    JsonObject parameters;
    for (const NoteParameter& parameter : all_parameters(note)) {
        parameters.add(parameter.name, parameter_value(parameter));
    }
    JsonObject object;
    object.add("key", json_string(note.key))
        .add("parameters", parameters.text())
        .add("text", json_string(note_text(options, table_name, note)));
    object.add("entries", note.count ? json_number(note.count->close) : "null")
        .add("of", note.count ? json_number(note.count->of) : "null");
    if (!note.options.empty()) {
        JsonArray arguments;
        for (const std::string& option : note.options) {
            arguments.add(json_string(option));
        }
        object.add("options", arguments.text()).add("options_check", note.options_check ? "true" : "false");
    }
    if (note.read_as) {
        object.add("read_as", read_as_object(options, note));
    }
    return object.text();
}

// An entry beyond the tolerance, as an element of "beyond": its error
// printed as --list prints it.
std::string listed_object(const Options& options, const Named& named)
{
    const sine_table::Layout& layout = options.layout;
    const ExactErrors errors = errors_of(named);
    JsonObject object =
        named_entry(layout, named, errors.ulps,
                    error_text(layout, named.angle, named.entry, named.verdict.error, options.tolerance, named.beyond));
    add_absolute(layout, object, named, errors.absolute);
    add_line(options, object, named.k);
    return object.text();
}

// An error of the function, absolute, and in LSB for an integer table.
void add_use_error(const sine_table::Layout& layout, JsonObject& object, const char* key, double error)
{
    object.add(key, json_number(error));
    if (layout.format->integer) {
        object.add(std::string(key) + "_lsb", json_number(error * layout.scale));
    }
}

JsonObject use_error_object(const sine_table::Layout& layout, const UseError& error)
{
    JsonObject object;
    add_use_error(layout, object, "max_error", error.max_error);
    object.add("phase", std::to_string(error.phase)).add("angle", json_number(error.degrees));
    add_use_error(layout, object, "rms_error", error.rms_error);
    return object;
}

// With --use, the function's figures: the table's at the top, the others'
// in objects of their own.
std::string use_object(const Options& options, const UseFigures& use)
{
    const sine_table::Layout& layout = options.layout;
    JsonObject object = use_error_object(layout, use.table);
    object.add("interpolation", json_string(sine_table::use_spelling(*options.use)))
        .add("phase_bits", std::to_string(options.phase_bits))
        .add("arithmetic", json_string(options.binary32_arithmetic ? "binary32" : "exact"))
        .add("steps", std::to_string(use.steps))
        .add("exact_entries", use_error_object(layout, use.correctly_rounded).text())
        .add("best_table", use_error_object(layout, use.best_table).text())
        .add("infinite_precision", use_error_object(layout, use.method).text());
    if (use.tone) {
        const ToneFigures& figures = *use.tone;
        JsonObject tone;
        tone.add("cycles", std::to_string(options.tone))
            .add("samples", std::to_string(options.samples))
            .add("sfdr_dbc", json_number(figures.sfdr_dbc))
            .add("spur_bin", std::to_string(figures.spur_bin))
            .add("spur_harmonic", figures.spur_harmonic == 0 ? "null" : std::to_string(figures.spur_harmonic))
            .add("thd_db", json_number(figures.thd_db))
            .add("sinad_db", json_number(figures.sinad_db));
        object.add("tone", tone.text());
    }
    return object.text();
}

} // namespace

JsonReport json_report(const Options& options, const Plan& plan, const Table& table, const Measured& measured,
                       const std::vector<Note>& notes, int status)
{
    const Summary& summary = measured.summary;
    const sine_table::Layout& layout = options.layout;
    const sine_table::AngleSet& angles = layout.angles;
    JsonArray note_array;
    bool diagnosed = false;
    for (const Note& note : notes) {
        note_array.add(note_object(options, table.name(), note));
        diagnosed = diagnosed || note.key != "longer-file";
    }
    JsonObject report;
    report.add("version", std::to_string(json_version));
    // What the table is, first, where a note says it.
    if (diagnosed) {
        report.add("notes", note_array.text());
    }
    report.add("table", table_object(options, table, summary));
    if (!layout.is_default_but_angles() || (angles != AngleSet::sweep && angles != AngleSet::nominal)) {
        report.add("layout", layout_object(layout));
    }
    report.add("angles", json_string(sine_table::angles_spelling(angles)))
        .add("angle_count", json_number(layout.entries()))
        .add("correctly_rounded", json_number(summary.correctly_rounded));
    if (summary.entries == 0) {
        report.add("max_error", "null").add("max_absolute_error", "null");
    } else {
        report.add("max_error", worst_object(options, layout, summary.worst));
        if (measured.worst_normal) {
            report.add("max_error_normal", worst_object(options, layout, *measured.worst_normal));
        }
        const Named& absolute = summary.worst_absolute;
        JsonObject largest;
        largest.add("entry", json_number(absolute.k));
        add_line(options, largest, absolute.k);
        add_angle(largest, angles, absolute.angle);
        add_absolute(layout, largest, absolute, errors_of(absolute).absolute);
        report.add("max_absolute_error", largest.text());
    }
    report.add("histogram", histogram(summary, error_unit(*layout.format)));
    JsonObject tolerance;
    tolerance.add("ulps", json_number(options.tolerance)).add("text", json_string(options.tolerance_text));
    report.add("tolerance", tolerance.text()).add("beyond_tolerance", json_number(summary.beyond));
    if (summary.first_beyond) {
        JsonObject first;
        first.add("entry", json_number(summary.first_beyond->k));
        add_line(options, first, summary.first_beyond->k);
        add_angle(first, angles, summary.first_beyond->angle);
        report.add("first_beyond", first.text());
    } else {
        report.add("first_beyond", "null");
    }
    report.add("short", measured.is_short() ? "true" : "false").add("needed", json_number(layout.entries()));
    if (!diagnosed) {
        report.add("notes", note_array.text());
    }
    if (measured.use) {
        report.add("use", use_object(options, *measured.use));
    }
    const std::string status_member = "\"status\":" + std::to_string(status) + "}\n";
    if (plan.listed == Listed::none) {
        report.add("status", std::to_string(status));
        return {report.text() + "\n", ""};
    }
    // The listed entries follow, and then the status: the object is cut
    // where they go, at the opening of their array.
    report.add(plan.listed == Listed::all ? "entries" : "beyond", "[");
    std::string head = report.text();
    head.pop_back();
    return {head, "]," + status_member};
}

std::string json_listed(const Options& options, const std::vector<Named>& listed, bool first)
{
    std::string text;
    for (const Named& named : listed) {
        if (!first) {
            text += ',';
        }
        first = false;
        text += listed_object(options, named);
    }
    return text;
}

} // namespace sine_table_check
