/*
 * Sends finished texts to the plot's file, stdout or stderr as the plan's routes say. The
 * constructor does what can fail early, and write then goes through the documents in a fixed
 * order, closing stdout after the last text meant for it.
 */
#include "sine_table_check/route/outputs.hpp"

#include "sine_table/program.hpp"
#include "sine_table/text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace sine_table_check {

namespace {

void write_to(const std::string& text, Place place)
{
    // A place that is neither stream gets nothing.
    if (place == Place::standard_output) {
        sine_table::write_stdout(text.data(), text.size(), status_trouble);
    } else if (place == Place::standard_error && !text.empty()) {
        (void)std::fputs(text.c_str(), stderr);
    }
}

// Stdout is closed once its document is written, even an empty one, so
// that a failure to write it is never missed.
void finish(Place place)
{
    if (place == Place::standard_output) {
        sine_table::close_stdout(status_trouble);
    }
}

} // namespace

Outputs::Outputs(const Options& options, const Plan& plan, const Table& table)
    : plot_path_(options.plot), routes_(plan.routes)
{
    if (!plan.plotted()) {
        return;
    }
    // Tested before the file is opened, so a refused path is left untouched.
    if (table.is_named_by(plot_path_)) {
        sine_table::fail(status_trouble, (std::string("--plot=") + plot_path_).c_str(), "is the table being checked");
    }
    if (routes_.plot == Place::file && !file_.open(plot_path_)) {
        sine_table::fail_errno(status_trouble, file_.refused().c_str(), errno);
    }
}

void Outputs::write(const Documents& documents, Listing* listing)
{
    if (routes_.plot == Place::standard_output) {
        write_to(documents.svg, Place::standard_output);
        // This closes stdout, so a plan that sends the plot here must send main elsewhere.
        finish(Place::standard_output);
    } else if (routes_.plot == Place::file) {
        const std::string& svg = documents.svg;
        // The new file takes its place only by commit(), which a short write never reaches.
        if (std::fwrite(svg.data(), 1, svg.size(), file_.stream()) != svg.size() || !file_.commit()) {
            sine_table::fail_errno(status_trouble, plot_path_, errno);
        }
    }
    write_to(documents.main, routes_.main);
    if (listing != nullptr) {
        std::string text;
        while (listing->next(text)) {
            write_to(text, routes_.main);
        }
    }
    write_to(documents.main_end, routes_.main);
    finish(routes_.main);
    write_to(documents.notes, routes_.notes);
}

} // namespace sine_table_check
