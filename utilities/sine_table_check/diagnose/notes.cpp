#include "sine_table_check/diagnose/notes.hpp"

#include "sine_table/table.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/diagnose/slips.hpp"

#include <utility>

namespace sine_table_check {

std::vector<Note> diagnose(const Options& options, Table& table, const Summary& summary, bool is_short)
{
    std::vector<Note> out;
    const std::size_t length = angle_count(options.angles);
    if (summary.beyond != 0 || is_short) {
        if (!is_short) {
            table.read_on(slip_bytes(options.angles));
        }
        out = slip_notes(table.bytes(), options.angles);
    }
    const std::size_t checked_bytes = length * sine_table::entry_size;
    if (table.size() && *table.size() > checked_bytes) {
        Note longer{"longer-file",
                    {{"bytes", static_cast<long long>(*table.size())},
                     {"checked_bytes", static_cast<long long>(checked_bytes)}},
                    "",
                    std::nullopt};
        sine_table::append(longer.text, "note: %s holds %ju bytes; only its first %zu, %s %zu entries, are checked",
                           sine_table::escaped(table.name()).c_str(), *table.size(), checked_bytes,
                           options.angles == AngleSet::sweep ? "the sweep's" : "the nominal angles'", length);
        out.push_back(std::move(longer));
    }
    return out;
}

} // namespace sine_table_check
