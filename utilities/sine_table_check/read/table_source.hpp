// What a table's file is kept as, told before its entries are read: bare
// bytes, or source (--kind, or its first bytes, say which). A table kept as
// source is read whole, and its entries made the bytes of its format, so
// that every step after reads them as it reads a binary table's; the
// layout that reads them is the options' with the source's format, where
// the options give none.
#ifndef SINE_TABLE_CHECK_READ_TABLE_SOURCE_HPP
#define SINE_TABLE_CHECK_READ_TABLE_SOURCE_HPP

#include "sine_table_check/read/options.hpp"
#include "sine_table_check/read/table_input.hpp"

namespace sine_table_check {

// The options that read the table: the options themselves for bare bytes;
// for source, read by now, with its format. What is wrong with a source is
// said, with its line and column, and ends the run with status_trouble;
// where on_error is given, it is called with the message instead, and
// returns the options as given.
Options read_table_kind(const Options& options, Table& table, void (*on_error)(const std::string&) = nullptr);

// The message of a source's fault: "line 3, column 7: what".
std::string source_error_text(const SourceError& error);

} // namespace sine_table_check

#endif
