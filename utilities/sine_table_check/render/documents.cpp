#include "sine_table_check/render/documents.hpp"

#include "sine_table_check/render/json_report.hpp"
#include "sine_table_check/render/plot_svg.hpp"
#include "sine_table_check/render/report.hpp"

namespace sine_table_check {

Documents render(const Options& options, const Table& table, const Measured& measured, const std::vector<Note>& notes,
                 int status)
{
    Documents documents;
    if (measured.bins) {
        documents.svg = plot_svg(*measured.bins, plot_words(options, table, measured, notes), options.tolerance,
                                 options.tolerance_text);
    }
    if (options.json) {
        documents.main = json_report(options, table, measured, notes, status);
    } else if (options.list) {
        documents.main = list_text(options, measured.beyond);
        documents.notes = notes_text(notes);
    } else {
        documents.main = report(options, table, measured, notes);
    }
    return documents;
}

} // namespace sine_table_check
