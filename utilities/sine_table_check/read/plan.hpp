// The run that the options ask for, worked out once, before anything is
// read: where each document goes, what the main document is, and what the
// measuring must find for it. Each step after takes from it what it does,
// and none works it out again.
#ifndef SINE_TABLE_CHECK_READ_PLAN_HPP
#define SINE_TABLE_CHECK_READ_PLAN_HPP

#include "sine_table_check/read/options.hpp"

namespace sine_table_check {

enum class Place { nowhere, standard_output, standard_error, file };

// Stdout carries one document: the report, the list or the JSON object, or
// else the plot, and then the report goes to stderr. The notes that go
// apart from the list go to stderr.
struct Routes {
    Place plot = Place::nowhere;
    // Of the report, the list or the JSON object.
    Place main = Place::standard_output;
    Place notes = Place::standard_error;
};

// Which entries are listed: none, those beyond the tolerance, or all.
enum class Listed { none, beyond, all };

struct Plan {
    Routes routes;
    // The main document: the report, or the JSON object; and the entries
    // listed, in its place (or, with JSON, in it).
    bool json = false;
    Listed listed = Listed::none;
    // What the measuring finds for them beside the summary: the plot's
    // bins, and the exact errors of the entries that a report names and
    // lists, which the JSON prints whole.
    bool bins = false;
    bool exact_errors = false;

    [[nodiscard]] bool plotted() const
    {
        return routes.plot != Place::nowhere;
    }
};

Plan plan_of(const Options& options);

} // namespace sine_table_check

#endif
