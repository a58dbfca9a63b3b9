/*
 * Builds a shell-ready text of a command line and runs a program in a forked child, capturing its
 * standard output through a pipe and reading its exit status. RunCommand::with extends the
 * arguments and text() quotes each word. runInChild creates the pipe, forks, points the child's
 * stdout at the pipe and execs, then reads to end of file before waiting. replayInChild runs this
 * process's own executable through /proc/self/exe.
 */
#include "run_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace twe_regress {

namespace {

// Characters a shell reads as they are, outside quotes.
bool isPlainWord(const std::string& word) {
    // An empty word is not plain, so shellQuoted writes it as ''.
    if (word.empty()) return false;
    for (const char c : word) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                           || (c >= '0' && c <= '9') || std::strchr("+-_./=:,@%", c) != nullptr;
        if (!plain) return false;
    }
    return true;
}

std::string shellQuoted(const std::string& word) {
    if (isPlainWord(word)) return word;
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            // Ends the quote, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

}  // namespace

RunCommand RunCommand::with(const std::vector<std::string>& more) const {
    RunCommand longer = *this;
    longer.args.insert(longer.args.end(), more.begin(), more.end());
    return longer;
}

std::string RunCommand::text() const {
    std::string line = shellQuoted(program);
    for (const std::string& arg : args) line += " " + shellQuoted(arg);
    return line;
}

ChildRun runInChild(const std::string& executable, const RunCommand& command) {
    ChildRun result;
    int out[2];
    if (pipe(out) != 0) {
        result.problem = std::strerror(errno);
        return result;
    }
    // Flushes stdio buffers so that their pending output is not written a second time by the
    // child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        result.problem = std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(command.program.c_str()));
        for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        std::fprintf(stderr, "%s: cannot start: %s\n", command.program.c_str(),
                     std::strerror(errno));
        // execv returns only on failure, and the parent reads status 127 as "could not be
        // started".
        _exit(127);
    }
    ::close(out[1]);
    // Reads before waiting, so a child filling the pipe is not left blocked.
    result.output = readAll(out[0]);
    ::close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that exits with 127 by itself is also counted as not started.
    result.ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
    if (result.ran) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        result.problem = std::string{"it was ended by signal "} + strsignal(WTERMSIG(status));
    } else if (!result.ran) {
        result.problem = "it could not be started";
    }
    return result;
}

ChildRun replayInChild(const RunCommand& command) { return runInChild("/proc/self/exe", command); }

}  // namespace twe_regress
