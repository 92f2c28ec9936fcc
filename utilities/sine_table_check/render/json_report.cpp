#include "sine_table_check/render/json_report.hpp"

#include "sine_table/text.hpp"
#include "sine_table_check/render/error_text.hpp"
#include "sine_table_check/render/json.hpp"
#include "sine_table_check/render/report.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <variant>

namespace sine_table_check {

namespace {

// A binary32 value: as a number (null where not finite), as "%.9g" prints
// it, and its bits.
void add_value(JsonObject& object, const std::string& key, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    char hex[16];
    (void)std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(bits));
    object.add(key, json_number(static_cast<double>(value)))
        .add(key + "_text", json_string(text))
        .add(key + "_bits", json_string(hex));
}

// An error, in ulps or absolute: a number, or null with its kind.
void add_error(JsonObject& object, const std::string& key, double error, float entry, const std::string& text)
{
    object.add(key, json_number(error));
    if (!std::isfinite(error)) {
        object.add(key + "_kind", json_string(std::isnan(entry) ? "nan" : "inf"));
    }
    object.add(key + "_text", json_string(text));
}

// An entry that the report names, with its error in ulps printed as given.
JsonObject named_entry(const Named& named, const std::string& error_text)
{
    JsonObject object;
    object.add("entry", json_number(named.k)).add("angle", json_string(angle_text(named.angle)));
    add_value(object, "value", named.entry);
    add_value(object, "correctly_rounded", named.verdict.correctly_rounded);
    add_error(object, "ulps", named.verdict.error, named.entry, error_text);
    return object;
}

void add_absolute(JsonObject& object, const Named& named)
{
    add_error(object, "absolute_error", named.verdict.absolute_error, named.entry,
              absolute_error_text(named.angle, named.entry, named.verdict));
}

std::string table_object(const Table& table, const Summary& summary)
{
    JsonObject object;
    object.add("name", json_string(sine_table::escaped(table.name())))
        .add("name_hex", json_hex(table.name()))
        .add("entries", json_number(summary.entries))
        .add("bytes", table.size() ? std::to_string(*table.size()) : "null");
    return object.text();
}

std::string histogram(const Summary& summary)
{
    JsonArray rows;
    for (std::size_t row = 0; row <= not_finite_row; ++row) {
        if (!row_shown(summary, row)) {
            continue;
        }
        JsonObject object;
        object.add("label", json_string(row_label(row)));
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

std::string note_object(const Note& note)
{
    JsonObject parameters;
    for (const NoteParameter& parameter : note.parameters) {
        parameters.add(parameter.name, parameter_value(parameter));
    }
    JsonObject object;
    object.add("key", json_string(note.key)).add("parameters", parameters.text()).add("text", json_string(note.text));
    object.add("entries", note.count ? json_number(note.count->close) : "null")
        .add("of", note.count ? json_number(note.count->of) : "null");
    return object.text();
}

// An entry beyond the tolerance, as an element of "beyond": its error
// printed as --list prints it.
std::string listed(const Options& options, const Named& named)
{
    JsonObject object =
        named_entry(named, error_text(named.angle, named.entry, named.verdict.error, options.tolerance, named.beyond));
    add_absolute(object, named);
    return object.text();
}

} // namespace

std::string json_report(const Options& options, const Table& table, const Measured& measured,
                        const std::vector<Note>& notes, int status)
{
    const Summary& summary = measured.summary;
    JsonObject report;
    report.add("version", std::to_string(json_version))
        .add("table", table_object(table, summary))
        .add("angles", json_string(sine_table::name_of(options.angles)))
        .add("angle_count", json_number(angle_count(options.angles)))
        .add("correctly_rounded", json_number(summary.correctly_rounded));
    if (summary.entries == 0) {
        report.add("max_error", "null").add("max_absolute_error", "null");
    } else {
        const Named& worst = summary.worst;
        report.add(
            "max_error",
            named_entry(worst, readable_error_text(worst.verdict.error, options.tolerance, worst.beyond)).text());
        const Named& absolute = summary.worst_absolute;
        JsonObject largest;
        largest.add("entry", json_number(absolute.k)).add("angle", json_string(angle_text(absolute.angle)));
        add_absolute(largest, absolute);
        report.add("max_absolute_error", largest.text());
    }
    report.add("histogram", histogram(summary));
    JsonObject tolerance;
    tolerance.add("ulps", json_number(options.tolerance)).add("text", json_string(options.tolerance_text));
    report.add("tolerance", tolerance.text()).add("beyond_tolerance", json_number(summary.beyond));
    if (summary.first_beyond) {
        JsonObject first;
        first.add("entry", json_number(summary.first_beyond->k))
            .add("angle", json_string(angle_text(summary.first_beyond->angle)));
        report.add("first_beyond", first.text());
    } else {
        report.add("first_beyond", "null");
    }
    report.add("short", measured.is_short() ? "true" : "false").add("needed", json_number(angle_count(options.angles)));
    JsonArray note_array;
    for (const Note& note : notes) {
        note_array.add(note_object(note));
    }
    report.add("notes", note_array.text());
    if (options.list) {
        JsonArray beyond;
        for (const Named& named : measured.beyond) {
            beyond.add(listed(options, named));
        }
        report.add("beyond", beyond.text());
    }
    report.add("status", std::to_string(status));
    return report.text() + "\n";
}

} // namespace sine_table_check
