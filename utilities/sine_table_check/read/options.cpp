/*
 * Turns the command line into an Options value, or into a refusal in words. read_options hands
 * each of the checker's own options to a callback that checks and stores it, then judges what no
 * option can settle alone: first the --use family, in use_refusal, then which outputs share
 * standard output. One table of rows, completed and joined to the layout's in rows(), serves the
 * parsing, the help text and option_rows. The remaining functions word a tolerance or an entry's
 * place for messages.
 */
#include "sine_table_check/read/options.hpp"

#include "sine_table/command_line.hpp"
#include "sine_table/layout_options.hpp"
#include "sine_table/program.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/read/source_table.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace sine_table_check {

namespace {

// The help is this text, the options made from rows(), then help_end; the blank lines that set the
// options apart are the last of this string and the first of the other.
constexpr const char* help_start = "Measure each entry of a sine table against the correctly rounded sine of its\n"
                                   "angle, in ulps, and report how accurate the table is.\n"
                                   "\n"
                                   "TABLE is read as sine_table_dump reads sintab.bin: little-endian binary32\n"
                                   "entries, entry k for angle k, unless the options give another layout. It is\n"
                                   "sintab.bin if not given; - reads standard input. A TABLE kept as source (a\n"
                                   "C array, a Python or JSON list, CSV, text, numpy's .npy) is read as its\n"
                                   "compiler or interpreter stores it, its declared type giving the format. An\n"
                                   "integer entry's error is in units of 1 (LSB) rather than ulps.\n"
                                   "\n";
constexpr const char* help_end = "\n"
                                 "Exit status is 0 if every entry is within the tolerance, 1 if some entry is\n"
                                 "beyond it or the table is short, 2 if trouble.\n";

// Ties each row of own_rows to its case in read_options. version_option has no case and is taken
// by the default there, so a new id without a case would print the version and exit.
enum Id {
    list_option,
    json_option,
    max_ulp_option,
    plot_option,
    kind_option,
    array_option,
    column_option,
    use_option,
    phase_bits_option,
    arithmetic_option,
    tone_option,
    samples_option,
    help_option,
    version_option
};

// Static because the row for --kind keeps only a pointer to these characters, which must stay
// valid as long as the table of rows does.
const std::string& kind_help()
{
    static const std::string help = "what TABLE is kept as: " + std::string(sine_table::kind_spellings()) +
                                    " (by default told from its first bytes: a C or C++ array, a Python or "
                                    "JSON list, CSV, values one a line, numpy's .npy, else bare bytes)";
    return help;
}

using sine_table::OptionValue;

// The checker's options: the layout's, then its own.
sine_table::OptionRow own_rows[] = {
    {list_option, "list", 'l', OptionValue::optional, "all",
     "list the entries beyond the tolerance (with =all, every entry), one a line, tab-separated, in place of the "
     "report: index, angle, entry, correctly rounded value, error in ulps, absolute error"},
    {json_option, "json", 0, OptionValue::none, "",
     "print the report as one JSON object instead; with --list, the entries listed in it"},
    {max_ulp_option, "max-ulp", 'm', OptionValue::required, "X",
     "the tolerance: the largest error in ulps that passes (default 0.5: correctly rounded, but for the sign of a "
     "zero, so an integer 0.5 from a tie, on the side it does not round to, fails; 0: correctly rounded, bit for "
     "bit)"},
    {plot_option, "plot", 'p', OptionValue::required, "FILE.svg",
     "also draw the errors against the angle in FILE.svg, which is replaced only once the plot is whole; -~draws "
     "them on standard output, and the report goes to standard error"},
    {kind_option, "kind", 0, OptionValue::required, "KIND", ""},
    {array_option, "array", 0, OptionValue::required, "NAME",
     "of a table kept as source, the array (or list) of that name, where the file holds several"},
    {column_option, "column", 0, OptionValue::required, "N|NAME",
     "of a CSV, the column of the values, by its number from 1 or its header's name (default: the only one, or "
     "the second of two, whose first holds the angles)"},
    {use_option, "use", 0, OptionValue::required, "nearest|linear",
     "also measure the function that code makes of the table through a phase accumulator, reading the entry a "
     "phase falls in (nearest) or interpolating to the next (linear): its largest and RMS error over every phase, "
     "against the exact sine, beside those of the correctly rounded table and the best one for that use"},
    {phase_bits_option, "phase-bits", 0, OptionValue::required, "B",
     "with --use, the bits of the phase, from the bits that index the turn's steps to 64 (default 32)"},
    {arithmetic_option, "arithmetic", 0, OptionValue::required, "exact|binary32",
     "with --use, how the interpolation is computed: exactly (the default), or rounded a step at a time as float "
     "code rounds a + f * (b - a), which evaluates every phase (at most 32 bits of them)"},
    {tone_option, "tone", 0, OptionValue::required, "K",
     "with --use, also the spectrum of a tone of K cycles in a coherent record: its SFDR, THD and SINAD"},
    {samples_option, "samples", 0, OptionValue::required, "L",
     "with --tone, the samples of the record, a power of two from 16 to 2^26 (default 2^20)"},
    {help_option, "help", 0, OptionValue::none, "", "display this help and exit"},
    {version_option, "version", 0, OptionValue::none, "", "output version information and exit"},
};

// The checker's rows after the layout's, joined once, at the first call.
const std::vector<sine_table::OptionRow>& rows()
{
    // This must come before the rows are joined below, as the joined list is made only once and
    // would otherwise keep the empty help of --kind. The row is found by its id, so own_rows may
    // be reordered; later calls store the same pointer again.
    for (sine_table::OptionRow& row : own_rows) {
        if (row.id == kind_option) {
            row.help = kind_help().c_str();
        }
    }
    static const std::vector<sine_table::OptionRow> all =
        sine_table::rows_of({sine_table::layout_option_rows(), own_rows});
    return all;
}

// Whether path names the checker's stdout: "-", or the file stdout goes
// to, by any name or link (/dev/stdout, /proc/self/fd/1).
bool names_stdout(const char* path)
{
    // stat follows links, so a link to the file is compared as the file itself. Device and inode
    // are both needed, since an inode number may recur on another file system. A path that does
    // not exist yet fails stat and so does not name stdout.
    struct stat named {};
    struct stat out {};
    return std::strcmp(path, "-") == 0 || (stat(path, &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
                                           named.st_dev == out.st_dev && named.st_ino == out.st_ino);
}

// A whole number, all of text, up to most.
std::optional<std::uint64_t> whole_number(const char* text, std::uint64_t most)
{
    // The largest number of 19 digits, just under 10^19, is below 2^64, about 1.8 * 10^19, so none
    // of that length overflows. The largest bound passed here, 2^62, has 19 digits itself.
    constexpr std::size_t most_digits = 19;
    const auto value = sine_table::whole_number(text, most_digits);
    return value && *value <= most ? value : std::nullopt;
}

// log2 of a power of two.
int bits_of(std::uint64_t power)
{
    // Counts the zeros below the single set bit: 2^20 gives 20. For a number that is not a power
    // of two this would be the log of its lowest set bit only.
    return std::countr_zero(power);
}

// What is wrong with the options of --use together, with the layout, or "".
std::string use_refusal(const Options& options, bool phase_bits_given, bool arithmetic_given, bool samples_given)
{
    // Without --use, the first dependent option that was given is named, even if its value equals
    // the default. The tone needs no flag of its own: --tone refuses 0, so 0 can stand for no
    // tone.
    if (!options.use) {
        const char* alone = phase_bits_given    ? "--phase-bits"
                            : arithmetic_given  ? "--arithmetic"
                            : options.tone != 0 ? "--tone"
                            : samples_given     ? "--samples"
                                                : nullptr;
        return alone == nullptr
                   ? ""
                   : std::string(alone) + " measures the function of the table: give --use=nearest or --use=linear";
    }
    const std::string use = "--use=" + std::string(sine_table::use_spelling(*options.use));
    if (options.list && !options.json) {
        return use + " and --list: the list has no room for the function's figures (--json holds both)";
    }
    std::string refusal;
    // The count of steps is needed for the next test; where the angles give none, the reason left
    // in refusal is passed on behind the option's name.
    const auto steps = sine_table::turn_steps(options.layout.angles, refusal);
    if (!steps) {
        return use + ": " + refusal;
    }
    // The test for 64 comes first because shifting a 64-bit number by 64 is undefined. For a turn
    // of 1000 steps, 9 bits reach only 512 and are refused, while 10 reach 1024 and pass.
    if (options.phase_bits < 64 && (std::uint64_t{1} << options.phase_bits) < *steps) {
        return "--phase-bits=" + std::to_string(options.phase_bits) + ": under the bits that index the turn's " +
               std::to_string(*steps) + " steps";
    }
    if (options.binary32_arithmetic && options.phase_bits > 32) {
        return "--arithmetic=binary32: evaluates every phase, of at most 32 bits (--phase-bits=" +
               std::to_string(options.phase_bits) + ")";
    }
    // The phase must advance by a whole number each sample. With 2^20 samples, 16 bits and K = 1
    // the step would be 1/16; once B is at least log2 of the samples, it is whole for every K.
    if (options.tone != 0 && options.phase_bits < bits_of(options.samples)) {
        return "--tone=" + std::to_string(options.tone) + ": a record of " + std::to_string(options.samples) +
               " samples steps the phase by K * 2^B / " + std::to_string(options.samples) +
               ", which needs --phase-bits of at least " + std::to_string(bits_of(options.samples));
    }
    // A record of 16 samples takes at most 7 cycles: 8 would leave just two samples a cycle. With
    // no tone, 0 is below the limit and passes.
    if (options.tone >= options.samples / 2) {
        return "--tone=" + std::to_string(options.tone) + ": past half the record of " +
               std::to_string(options.samples) + " samples (--samples), at most " +
               std::to_string(options.samples / 2 - 1) + " cycles";
    }
    return "";
}

} // namespace

// The span views the static list in rows(), so it stays valid after the call.
std::span<const sine_table::OptionRow> option_rows()
{
    return rows();
}

// The shortest text, from 6 significant digits up, that reads back as the same double: 0.5 stays
// "0.5", while 0.1234567 gives 0.123457 at 6 digits, which reads back differently, and is settled
// at 7.
std::string tolerance_text(double tolerance)
{
    // Room to spare: 17 digits with a sign, a point and an exponent such as e-308 take 24
    // characters.
    char text[40];
    // 17 significant digits tell any two doubles apart, so the last round is exact at the latest.
    // Adding 0.0 turns a negative zero, which the check of --max-ulp lets through, into a plain 0.
    for (int digits = 6; digits <= 17; ++digits) {
        (void)std::snprintf(text, sizeof text, "%.*g", digits, tolerance + 0.0);
        if (std::strtod(text, nullptr) == tolerance) {
            break;
        }
    }
    return text;
}

// On failure the result is empty and refusal says why. Options that depend on each other are
// judged only after the whole line is read, so their order on it does not matter.
std::optional<Options> read_options(int argc, char** argv, std::string& refusal)
{
    Options options;
    // These record that an option was given, which its value cannot show: --phase-bits=32 stores
    // the default.
    bool phase_bits_given = false;
    bool arithmetic_given = false;
    bool samples_given = false;
    sine_table::LayoutChoice layout;
    sine_table::CommandLine line(rows(), argc, argv);
    // Stores one option and returns "", or returns what is wrong with its value. Only --list tests
    // for a null value, because its value alone is optional; the other cases that read one belong
    // to rows that require it.
    auto take = [&](const sine_table::OptionRow& row, const char* value) -> std::string {
        switch (row.id) {
        case list_option:
            if (value != nullptr && std::strcmp(value, "all") != 0) {
                return sine_table::option_fault(row, value, "not all");
            }
            options.list = true;
            // Once asked for, the full list stays: --list=all followed by a plain --list still
            // lists every entry.
            options.list_all = options.list_all || value != nullptr;
            return "";
        case max_ulp_option: {
            const auto tolerance = sine_table::decimal_number(value);
            if (!tolerance || *tolerance < 0) {
                return sine_table::option_fault(row, value, "not a non-negative number");
            }
            options.tolerance = *tolerance;
            // Worded from the number rather than copied from the argument, so 0.50 is reported as
            // 0.5.
            options.tolerance_text = tolerance_text(options.tolerance);
            return "";
        }
        case plot_option:
            if (*value == '\0') {
                return sine_table::option_fault(row, value, "no file named");
            }
            options.plot = value;
            return "";
        case json_option:
            options.json = true;
            return "";
        case kind_option:
            options.kind = sine_table::kind_named(value);
            if (!options.kind) {
                return sine_table::option_fault(row, value, "not a kind: " + std::string(sine_table::kind_spellings()));
            }
            return "";
        // The two differ only in the field assigned. A column's number is kept as text here, not
        // told apart from a name.
        case array_option:
        case column_option:
            if (*value == '\0') {
                return sine_table::option_fault(row, value, "no name given");
            }
            (row.id == array_option ? options.array : options.column) = value;
            return "";
        case use_option:
            options.use = sine_table::use_named(value);
            if (!options.use) {
                return sine_table::option_fault(row, value, "not nearest or linear");
            }
            return "";
        case phase_bits_option: {
            const auto bits = whole_number(value, 64);
            // whole_number bounds from above only, so 0 is refused here.
            if (!bits || *bits == 0) {
                return sine_table::option_fault(row, value, "not a number of bits from 1 to 64");
            }
            options.phase_bits = static_cast<int>(*bits);
            phase_bits_given = true;
            return "";
        }
        case arithmetic_option:
            if (std::strcmp(value, "exact") != 0 && std::strcmp(value, "binary32") != 0) {
                return sine_table::option_fault(row, value, "not exact or binary32");
            }
            options.binary32_arithmetic = std::strcmp(value, "binary32") == 0;
            arithmetic_given = true;
            return "";
        case tone_option: {
            // Only a coarse limit: the real one, under half the record, depends on --samples,
            // which may come later on the line, and is left to use_refusal.
            const auto cycles = whole_number(value, std::uint64_t{1} << 62);
            if (!cycles || *cycles == 0) {
                return sine_table::option_fault(row, value, "not a whole number of cycles from 1");
            }
            options.tone = *cycles;
            return "";
        }
        case samples_option: {
            const auto samples = whole_number(value, std::uint64_t{1} << 26);
            // use_refusal relies on both conditions: bits_of needs a single set bit, and half the
            // record must be more than 0. So 1000 is refused and 1024 accepted.
            if (!samples || *samples < 16 || !std::has_single_bit(*samples)) {
                return sine_table::option_fault(row, value, "not a power of two from 16 to 2^26");
            }
            options.samples = *samples;
            samples_given = true;
            return "";
        }
        case help_option:
            // This call ends the program, so control does not run on into the default case.
            sine_table::print_help_and_exit(
                usage, (std::string(help_start) + sine_table::options_help(rows()) + help_end).c_str(), status_trouble);
        default:
            sine_table::print_version_and_exit(status_trouble);
        }
    };
    // It must come before use_refusal, which reads the angles of options.layout.
    if (!sine_table::read_command_line(line, layout, take, options.table, options.layout, refusal)) {
        return std::nullopt;
    }
    refusal = use_refusal(options, phase_bits_given, arithmetic_given, samples_given);
    if (!refusal.empty()) {
        return std::nullopt;
    }
    // layout is local to this function, so what it knows of which options were given is copied out
    // before it goes.
    options.format_given = layout.format_given();
    options.scale_given = layout.scale_given();
    options.offset_given = layout.offset_given();
    // Stdout carries one document: a plot there leaves no room for a list
    // or the JSON object.
    options.plot_to_stdout = options.plot != nullptr && names_stdout(options.plot);
    // Where both --list and --json are given, the message names --json.
    if (options.plot_to_stdout && (options.list || options.json)) {
        refusal = std::string(options.json ? "--json" : "--list") + " and --plot=" + sine_table::escaped(options.plot) +
                  " both write to standard output";
        return std::nullopt;
    }
    return options;
}

// 0 stands for no line: the table was not kept as source, or k is past the lines recorded for it.
std::uint32_t line_of(const Options& options, std::size_t k)
{
    return options.source != nullptr && k < options.source->lines.size() ? options.source->lines[k] : 0;
}

std::string entry_words(const Options& options, std::size_t k)
{
    std::string words = "entry " + std::to_string(k);
    if (const std::uint32_t line = line_of(options, k)) {
        words += " (line " + std::to_string(line) + ")";
    }
    return words;
}

// For callers that want Options outright: a refusal from read_options is treated as a usage error,
// with status_trouble as the exit status.
Options parse_options(int argc, char** argv)
{
    return sine_table::options_or_usage_error(read_options, argc, argv, usage, status_trouble);
}

} // namespace sine_table_check
