// The command line that repeats a twe_regress run, and a replay of a run in a child process
// of the same program (to write the waveform of a failure, which the run itself did not
// record).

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

struct ReplayResult {
    bool ran = false;     // the child started and ended by itself
    std::string output;   // its standard output (its standard error is this program's)
    std::string problem;  // why it did not run or did not end by itself
};

// Runs this program's own executable with the arguments of `command` and waits for it.
ReplayResult replayInChild(const RunCommand& command);

}  // namespace twe_regress

#endif  // TWE_REGRESS_RUN_COMMAND_H_
