#include "child_process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace twe_test {

bool ChildResult::aborted() const { return signal == SIGABRT; }

namespace {

// Forks; the child redirects its output into a pipe and runs `child`, which must not
// return. The parent collects the output and the exit status.
ChildResult forkAndCollect(const std::function<void()>& child) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        child();
        _exit(127);
    }
    close(fds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

ChildResult runInChild(const std::function<void()>& body) {
    return forkAndCollect([&] {
        body();
        std::fflush(nullptr);
        _exit(0);
    });
}

ChildResult runProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workdir) {
    return forkAndCollect([&] {
        if (chdir(workdir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    });
}

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string{base && *base ? base : "/tmp"} + "/twe_test.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

DirectoryRun runInFreshDirectory(const std::string& program, const std::vector<std::string>& args) {
    DirectoryRun run;
    run.dir = makeTempDir();
    run.result = runProgram(program, args, run.dir);
    return run;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out{path, std::ios::binary};
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool pathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace twe_test
