/*
 * Hands a finished check to the JSON or the plain-text renderers and gathers what they return.
 * Both functions branch on plan.json, and must agree on it, since the blocks of listed_text go
 * between the main and main_end that render made.
 */
#include "sine_table_check/render/documents.hpp"

#include "sine_table_check/render/json_report.hpp"
#include "sine_table_check/render/plot_svg.hpp"
#include "sine_table_check/render/report.hpp"

#include <utility>

namespace sine_table_check {

Documents render(const Options& options, const Plan& plan, const Table& table, const Measured& measured,
                 const std::vector<Note>& notes, int status)
{
    Documents documents;
    // The plot depends on the bins alone, so it can accompany a report, a list or JSON.
    if (measured.bins) {
        documents.svg = plot_svg(*measured.bins, plot_words(options, table, measured, notes), options.tolerance,
                                 options.tolerance_text);
    }
    if (plan.json) {
        JsonReport json = json_report(options, plan, table, measured, notes, status);
        documents.main = std::move(json.head);
        documents.main_end = std::move(json.tail);
    } else if (plan.listed != Listed::none) {
        documents.notes = notes_text(options, table.name(), notes);
    } else {
        documents.main = report(options, table, measured, notes);
    }
    return documents;
}

std::string listed_text(const Options& options, const Plan& plan, const std::vector<Named>& listed, std::size_t before)
{
    // Only the first block, with before at 0, starts without a comma.
    return plan.json ? json_listed(options, listed, before == 0) : list_text(options, listed);
}

} // namespace sine_table_check
