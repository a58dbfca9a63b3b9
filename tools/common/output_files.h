// What the project's programs write, and how they make sure it was written: the coverage
// file, the output paths checked before a run, and standard output.
//
// A coverage file is replaced whole or not at all. It is written to a temporary file
// beside it (same directory, a name no other run uses), read back and checked, and only
// then renamed over the old file; a reader, or another run writing the same path at the
// same time, sees either the previous file or a whole new one. When anything fails the
// previous file stays as it was and the temporary file is removed.
//
// Messages name the program and the path: "twe_sim: cannot write logs/coverage.dat: No
// space left on device". Problems with files are the environment's and exit with status 1.

#ifndef TWE_TOOLS_OUTPUT_FILES_H_
#define TWE_TOOLS_OUTPUT_FILES_H_

#include <cstddef>
#include <functional>
#include <string>

namespace twe_tools {

//----------------------------------------------------------------------
// Before a run

// Why a coverage file cannot be written at `path`, or "" when it can: its directory must
// exist and take a new file, and `path` must be new or a regular file open to writing (not
// a directory, nor a device, which the rename would replace).
std::string coverageTargetProblem(const std::string& path);

// Why a file replaced whole through a temporary file beside it (a coverage file, a
// waveform window) cannot be written at `path`, or "" when it can: the same rules.
std::string replacedFileProblem(const std::string& path);

// Why the waveform writer cannot write `path`, or "" when it can: an existing file (or
// device) must open for writing; otherwise its directory must take a new file.
std::string waveformTargetProblem(const std::string& path);

// Checks the coverage path and the waveform path, each unless it is empty; on the first
// problem prints "<program>: cannot write <path>: <problem>" and exits 1.
void requireWritableOutputs(const char* program, const std::string& coveragePath,
                            const std::string& waveformPath);

//----------------------------------------------------------------------
// Whole files

// What is wrong with `text` as a coverage file of `records` points, or "" when it is whole:
// the header line, exactly `records` well-formed records, and a newline at the end.
std::string coverageTextProblem(const std::string& text, size_t records);

// Replaces `path` with a file that `write` fills under the temporary name it is given,
// once `check` (given the text read back) finds nothing wrong; the new file keeps the old
// one's permissions. A link is followed: the file it names is replaced. Returns "" or the
// reason nothing was replaced.
std::string replaceWhole(const std::string& path,
                         const std::function<void(const std::string& tempPath)>& write,
                         const std::function<std::string(const std::string& text)>& check);

// Creates a new, empty file beside `path`, under a name no other run uses
// (".<name>.<pid>.<n>"); its name, or "" with errno set.
std::string createFileBeside(const std::string& path);

// The runtime's coverage database, replacing `path` whole; "" or the reason it did not.
std::string writeCoverage(const std::string& path, size_t records);

// writeCoverage, reporting a failure as "<program>: cannot write <path>: <reason>" on
// standard error; true when the file was written.
bool writeCoverageOrReport(const char* program, const std::string& path, size_t records);

//----------------------------------------------------------------------
// Standard output

// Call first in main. A closed pipe on standard output becomes a write error (EPIPE) that
// standardOutputWritten reports, instead of SIGPIPE killing the run before it writes its
// coverage. Standard descriptors the program was started without are opened on /dev/null,
// so that no output file takes their number; a closed standard output still fails.
void protectStandardStreams();

// Flushes standard output; when anything written to it was lost, prints "<program>: cannot
// write to standard output: <reason>" on standard error and returns false.
bool standardOutputWritten(const char* program);

// Prints `usage` (a program's --help) and exits: 0, or 1 when it could not be written.
[[noreturn]] void showHelpAndExit(const char* program, const char* usage);

}  // namespace twe_tools

#endif  // TWE_TOOLS_OUTPUT_FILES_H_
