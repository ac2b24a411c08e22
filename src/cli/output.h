// Writing a report where the command line was asked to: a file replaced
// whole, a device, or standard output.
#ifndef VARNEL_CLI_OUTPUT_H
#define VARNEL_CLI_OUTPUT_H

#include <cstdio>
#include <functional>

namespace varnel::cli {

// Puts the report's text into a stream; false when it could not be made.
using ReportText = std::function<bool(std::FILE *)>;

// Writes the report into path. A regular file (or a new one) is replaced at
// once when complete: the text goes to a temporary file beside it, renamed
// over it at the end, so that a failed write leaves any previous report
// whole. Devices and pipes are written directly. False when it failed, with
// errno telling why.
bool write_file_atomically(const char *path, const ReportText &write);

// Says that standard output could not take the report; false when it did.
bool stdout_failed();

}  // namespace varnel::cli

#endif
