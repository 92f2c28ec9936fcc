// What a check writes, rendered from what the steps before found: the text
// for stdout, the notes that go apart from it, and the plot.
#ifndef SINE_TABLE_CHECK_RENDER_DOCUMENTS_HPP
#define SINE_TABLE_CHECK_RENDER_DOCUMENTS_HPP

#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/measure_entries.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"
#include "sine_table_check/read/table_input.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace sine_table_check {

struct Documents {
    // The report, or with --json the one object, which holds all. With
    // --list, what comes before the listed entries (nothing, or the JSON
    // object's start), and main_end what comes after them: the entries
    // themselves are rendered a block at a time, as they are measured again
    // (check_run.hpp's TableListing), so that a listing of any length takes
    // little memory.
    std::string main;
    std::string main_end;
    // With --list (and no --json), the notes, for which the list has no
    // room.
    std::string notes;
    // The plot, where one is asked for.
    std::string svg;
};

// With --list, the listed entries: what goes between the documents' main
// and main_end, a block at a time.
class Listing {
public:
    Listing() = default;
    virtual ~Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // Sets text to the next block's, which may be empty; false once there
    // are no more.
    virtual bool next(std::string& text) = 0;
};

// The text of --list for these entries, listed after first others: its
// lines, or the JSON array's elements.
std::string listed_text(const Options& options, const Plan& plan, const std::vector<Named>& listed, std::size_t before);

// The documents that the plan asks for; the status is the check's.
Documents render(const Options& options, const Plan& plan, const Table& table, const Measured& measured,
                 const std::vector<Note>& notes, int status);

} // namespace sine_table_check

#endif
