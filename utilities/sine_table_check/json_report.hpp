// The report as one JSON object, for programs: every figure that the text
// report gives, as numbers that read back as the same doubles, beside the
// texts that the report prints.
//
// Schema (version 1): see the manual page. An error that is not finite is
// null, with its kind ("inf", or "nan" for an entry that is a NaN) beside
// it; a value is given as a number, as its "%.9g" text and as its bits, so
// that -0 and a NaN's payload survive.
#ifndef SINE_TABLE_CHECK_JSON_REPORT_HPP
#define SINE_TABLE_CHECK_JSON_REPORT_HPP

#include "sine_table_check/options.hpp"
#include "sine_table_check/slips.hpp"
#include "sine_table_check/summary.hpp"
#include "sine_table_check/table_input.hpp"

#include <string>
#include <vector>

namespace sine_table_check {

inline constexpr int json_version = 1;

// An entry beyond the tolerance, as an element of "beyond": its error
// printed as --list prints it.
std::string json_listed(const Options& options, const Named& named);

// The whole object, with its newline. listed is the elements of "beyond",
// each followed by a comma, with --list; the status is the check's.
std::string json_report(const Options& options, const Table& table, const Summary& summary,
                        const std::vector<Note>& notes, const std::string& listed, int status);

} // namespace sine_table_check

#endif
