// The command line that repeats a twe_regress run, and a run of a program in a child
// process: a replay of a run by the same program (to write the waveform of a failure,
// which the run itself did not record), or another program whose output is wanted.

#ifndef TWE_REGRESS_RUN_COMMAND_H_
#define TWE_REGRESS_RUN_COMMAND_H_

#include <string>
#include <vector>

namespace twe_regress {

struct RunCommand {
    std::string program;  // as it was started (argv[0])
    std::vector<std::string> args;

    // The same command with `more` arguments at its end.
    RunCommand with(const std::vector<std::string>& more) const;
    // One line for a shell: arguments quoted where a shell would read them otherwise.
    std::string text() const;
};

struct ChildRun {
    bool ran = false;     // the child started and ended by itself
    int exitCode = 0;     // its exit status, once it ran
    std::string output;   // its standard output (its standard error is this program's)
    std::string problem;  // why it did not run or did not end by itself
};

// Runs `executable` with `command` (its program as argv[0], then its arguments) and waits
// for it.
ChildRun runInChild(const std::string& executable, const RunCommand& command);

// Runs this program's own executable with the arguments of `command` and waits for it.
ChildRun replayInChild(const RunCommand& command);

}  // namespace twe_regress

#endif  // TWE_REGRESS_RUN_COMMAND_H_
