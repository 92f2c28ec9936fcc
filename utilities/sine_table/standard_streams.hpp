// The standard streams held open for the whole run. A program started with
// one of them closed (">&-") would have the first file it opens take its
// descriptor: the table would become stdout, and a plot on /dev/stdout
// would name the table. Each closed one is opened on /dev/null, the wrong
// way round (stdin for writing, stdout and stderr for reading), so that
// using it fails as a closed one does, with EBADF.
#ifndef SINE_TABLE_STANDARD_STREAMS_HPP
#define SINE_TABLE_STANDARD_STREAMS_HPP

namespace sine_table {

// First thing in main, before anything is opened.
void hold_standard_streams();

} // namespace sine_table

#endif
