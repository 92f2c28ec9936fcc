/*
 * Settles where the plot goes before anything is drawn, then delivers the finished document there.
 * The constructor turns down clashes with the table or with a report on stdout, and opens a file
 * only for a plot not bound for stdout. Call write only when wanted() holds, since without a path
 * no file is opened.
 */
#include "sine_table_check/plot_output.hpp"

#include "sine_table/program.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sine_table_check {

namespace {

// Device and inode together identify a file, whatever link names it; a path that does not exist
// yet fails stat, so it is not stdout.
bool names_stdout(const char* path)
{
    struct stat named {};
    struct stat out {};
    return std::strcmp(path, "-") == 0 || (stat(path, &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
                                           named.st_dev == out.st_dev && named.st_ino == out.st_ino);
}

} // namespace

PlotOutput::PlotOutput(const Options& options, const Table& table) : path_(options.plot)
{
    if (path_ == nullptr) {
        return;
    }
    if (table.is_named_by(path_)) {
        sine_table::fail(status_trouble, (std::string("--plot=") + path_).c_str(), "is the table being checked");
    }
    on_stdout_ = names_stdout(path_);
    if (on_stdout_ && (options.list || options.json)) {
        sine_table::usage_error(usage, status_trouble, "%s and --plot=%s both write to standard output",
                                options.json ? "--json" : "--list", path_);
    }
    if (!on_stdout_ && !file_.open(path_)) {
        sine_table::fail_errno(status_trouble, path_, errno);
    }
}

void PlotOutput::write(const std::string& svg)
{
    if (on_stdout_) {
        sine_table::write_stdout(svg.data(), svg.size(), status_trouble);
        sine_table::close_stdout(status_trouble);
        return;
    }
    // commit runs only after a full fwrite, so a short write is never committed.
    if (std::fwrite(svg.data(), 1, svg.size(), file_.stream()) != svg.size() || !file_.commit()) {
        sine_table::fail_errno(status_trouble, path_, errno);
    }
}

} // namespace sine_table_check
