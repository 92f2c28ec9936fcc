// sine_table_check: measure every entry of a sine table against the correctly
// rounded sine of its angle, in ulps, and say how accurate the table is.
//
// The table is read as sine_table_dump reads it: a bare file of little-endian
// binary32 values, entry k for angle k of the dump's sweep, or with
// --angles=nominal for k * 0.001 degrees exactly, or in any layout the
// options give; a table kept as source (a C array, a Python or JSON list,
// CSV, text, .npy) is read as its compiler or interpreter stores it. The
// report gives the entries that are correctly rounded, the largest error
// and a histogram of the errors, and names the slip that explains a bad
// table; --list gives the entries beyond the tolerance instead, and --plot
// draws the errors. The exit status is diff's: 0 when every entry is within
// the tolerance and the table is whole, 1 when not, 2 for trouble.

#include "sine_table/angles.hpp"
#include "sine_table/program.hpp"
#include "sine_table/standard_streams.hpp"
#include "sine_table_check/check_run.hpp"
#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/plan.hpp"
#include "sine_table_check/read/table_input.hpp"
#include "sine_table_check/read/table_source.hpp"
#include "sine_table_check/route/outputs.hpp"

#include <gmp.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

using sine_table_check::status_beyond;
using sine_table_check::status_trouble;
using sine_table_check::status_within;

// GMP and MPFR take their memory through these, and cannot be told that
// there is none: the check ends here, on whichever thread, as it does when
// the checker's own memory runs out. A plot's temporary file is still
// removed.
const char* table_for_messages = "sintab.bin";

[[noreturn]] void out_of_memory()
{
    sine_table::fail_errno_from_any_thread(status_trouble, table_for_messages, ENOMEM);
}

void* allocate(std::size_t size)
{
    void* memory = std::malloc(size);
    if (memory == nullptr) {
        out_of_memory();
    }
    return memory;
}

void* reallocate(void* memory, std::size_t /*old_size*/, std::size_t size)
{
    void* moved = std::realloc(memory, size);
    if (moved == nullptr) {
        out_of_memory();
    }
    return moved;
}

void release(void* memory, std::size_t /*size*/)
{
    std::free(memory);
}

// The listing allocates and frees a few megabytes for each block of the
// entries it lists. glibc maps an allocation that large afresh each time,
// whose pages the kernel must then fault in and zero again (a tenth of the
// time of a listing of 2^24 entries), unless it is below the threshold
// that glibc raises after the first free, to the size freed. Kept on the
// heap up to glibc's own bound on that threshold, 32 MiB, they are reused.
void keep_large_blocks_for_reuse()
{
#if defined(__GLIBC__)
    constexpr int mapped_from = 32 << 20;
    (void)mallopt(M_MMAP_THRESHOLD, mapped_from);
    (void)mallopt(M_TRIM_THRESHOLD, 2 * mapped_from);
#endif
}

// The check's run, a step at a time, each from what the one before found:
// read the table, measure its entries, diagnose what explains them, render
// the documents, and route them to where they go.
int check(const sine_table_check::Options& given)
{
    const sine_table_check::Plan plan = sine_table_check::plan_of(given);
    sine_table_check::Table table(given.table);
    // A table kept as source is read whole here, and its format is the
    // layout's where the options give none.
    const sine_table_check::Options options = sine_table_check::read_table_kind(given, table);
    sine_table_check::Outputs outputs(options, plan, table);
    const sine_table_check::Checked checked = check_table(options, plan, table);
    sine_table_check::TableListing listing(options, plan, table);
    outputs.write(checked.documents, plan.listed != sine_table_check::Listed::none ? &listing : nullptr);
    if (checked.entries < checked.needed) {
        sine_table::fail_short_table(status_beyond, options.table, checked.entries, checked.needed);
    }
    return checked.status;
}

} // namespace

int main(int argc, char** argv)
{
    sine_table::set_program_name("sine_table_check");
    sine_table::hold_standard_streams();
    mp_set_memory_functions(allocate, reallocate, release);
    // The same for the checker's own memory: said and ended where it runs
    // out, on whichever thread, rather than thrown (where memory is that
    // short, there may be none left to throw bad_alloc with, and then C++
    // aborts).
    std::set_new_handler(out_of_memory);
    keep_large_blocks_for_reuse();
    const sine_table_check::Options options = sine_table_check::parse_options(argc, argv);
    table_for_messages = options.table;
    try {
        return check(options);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}
