// The report as one JSON object, for programs: every figure that the text
// report gives, as numbers that read back as the same doubles, beside the
// texts that the report prints.
//
// Schema (version 1): see the manual page. An error that is not finite is
// null, with its kind ("inf", or "nan" for an entry that is a NaN) beside
// it; a value is given as a number, as its "%.9g" text and as its bits, so
// that -0 and a NaN's payload survive.
#ifndef SINE_TABLE_CHECK_RENDER_JSON_REPORT_HPP
#define SINE_TABLE_CHECK_RENDER_JSON_REPORT_HPP

#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/measure_entries.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"
#include "sine_table_check/read/table_input.hpp"

#include <string>
#include <vector>

namespace sine_table_check {

inline constexpr int json_version = 1;

// The whole object, with its newline, as head; with --list, what comes
// before the elements of the array of the entries listed ("beyond", or with
// --list=all "entries") as head, which opens that array, and what follows
// them as tail, which closes it. The status is the check's.
struct JsonReport {
    std::string head;
    std::string tail;
};
JsonReport json_report(const Options& options, const Plan& plan, const Table& table, const Measured& measured,
                       const std::vector<Note>& notes, int status);

// The elements of that array for these entries, their errors printed as
// --list prints them; first says that none came before.
std::string json_listed(const Options& options, const std::vector<Named>& listed, bool first);

} // namespace sine_table_check

#endif
