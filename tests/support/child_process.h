// Running code and programs in child processes, for tests of paths that end the process.

#ifndef TWE_TESTS_CHILD_PROCESS_H_
#define TWE_TESTS_CHILD_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

#include "coverage_file.h"

namespace twe_test {

using twe_coverage::readFile;

struct ChildResult {
    int exitCode = -1;   // valid when the child exited
    int signal = 0;      // non-zero when the child was killed by a signal
    std::string output;  // standard output and standard error, interleaved

    bool exited(int code) const { return signal == 0 && exitCode == code; }
    bool aborted() const;
};

// Runs `body` in a forked child with its output captured; the child exits 0 if `body`
// returns.
ChildResult runInChild(const std::function<void()>& body);

// Runs a program with `args` in the working directory `workdir`; `prepare`, if given,
// runs in the child just before the program starts (limits, redirections).
ChildResult runProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workdir, const std::function<void()>& prepare = {});

// Starts `copies` runs of a program with `args` in `workdir`, all released at the same
// moment, and calls `whileRunning` over and over until every one has ended.
std::vector<ChildResult> runTogether(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& workdir, int copies,
                                     const std::function<void()>& whileRunning);

// A fresh, empty directory below the system's temporary directory ($TMPDIR or /tmp),
// removed when the test program ends unless TWE_KEEP_TEST_DIRS is set.
std::string makeTempDir();

// A program run in a fresh directory of its own, and what it left there.
struct DirectoryRun {
    std::string dir;
    ChildResult result;

    std::string file(const std::string& relative) const { return readFile(dir + "/" + relative); }
};

DirectoryRun runInFreshDirectory(const std::string& program, const std::vector<std::string>& args);

void writeFile(const std::string& path, const std::string& text);

// The lines of `text`, each without its newline.
std::vector<std::string> linesOf(const std::string& text);
bool pathExists(const std::string& path);

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> directoryEntries(const std::string& dir);

}  // namespace twe_test

#endif  // TWE_TESTS_CHILD_PROCESS_H_
