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
#include "sine_table_check/read/table_input.hpp"

#include <string>
#include <vector>

namespace sine_table_check {

inline constexpr int json_version = 1;

// The whole object, with its newline; with --list, the entries beyond the
// tolerance in "beyond", their errors printed as --list prints them. The
// status is the check's.
std::string json_report(const Options& options, const Table& table, const Measured& measured,
                        const std::vector<Note>& notes, int status);

} // namespace sine_table_check

#endif
