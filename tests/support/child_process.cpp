/*
 * Runs test bodies and external programs in forked children, capturing their combined standard
 * output and standard error through a pipe, then their exit status or terminating signal. For a
 * single child, forkAndCollect redirects the child into the pipe and runs a callable that ends the
 * process, while the parent reads to end of file before it waits. runTogether forks several copies
 * that block on a shared release pipe, then polls all their outputs while calling back into the
 * test. Directories made by makeTempDir go into one process-wide list that the creating process
 * deletes at normal exit.
 */
#include "child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace twe_test {

bool ChildResult::aborted() const { return signal == SIGABRT; }

namespace {

void collectStatus(pid_t pid, ChildResult& result) {
    int status = 0;
    // waitpid blocks until the child ends; exitCode keeps -1 for a child killed by a signal, and
    // signal keeps 0 for one that exited.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Forks; the child redirects its output into a pipe and runs `child`, which must not
// return. The parent collects the output and the exit status.
ChildResult forkAndCollect(const std::function<void()>& child) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Flushing before fork keeps the parent's buffered stdio output from being written twice, once
    // by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        child();
        // A `child` that returns anyway still ends here with 127; _exit skips atexit handlers and
        // static destructors such as TempDirs'.
        _exit(127);
    }
    close(fds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    close(fds[0]);
    collectStatus(pid, result);
    return result;
}

// Runs `program` with `args` in `workdir`; never returns.
[[noreturn]] void execIn(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workdir) {
    // 126 for a failed chdir and 127 for a failed execv keep the two failures apart in exitCode.
    if (chdir(workdir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    // argv[0] is the program path itself, and the array ends with the null pointer execv needs.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

ChildResult runInChild(const std::function<void()>& body) {
    return forkAndCollect([&] {
        body();
        // _exit does not flush stdio, so without this `body`'s buffered output would never reach
        // the pipe.
        std::fflush(nullptr);
        _exit(0);
    });
}

ChildResult runProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workdir, const std::function<void()>& prepare) {
    return forkAndCollect([&] {
        // `prepare` runs after the redirection and before the chdir, so its own output is captured
        // too.
        if (prepare) prepare();
        execIn(program, args, workdir);
    });
}

std::vector<ChildResult> runTogether(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& workdir, int copies,
                                     const std::function<void()>& whileRunning) {
    // Every child waits for the end of `release` before it starts the program.
    int release[2];
    // O_CLOEXEC closes the release ends in each child at execv, so the started programs never hold
    // them.
    if (pipe2(release, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<pid_t> pids;
    std::vector<pollfd> outputs;
    std::fflush(nullptr);
    for (int i = 0; i < copies; ++i) {
        int fds[2];
        // dup2 clears close-on-exec on the new descriptors, so standard output and error survive
        // execv, while this pipe's original ends and the read ends inherited from earlier
        // iterations close there.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(release[1]);
            char byte;
            // read returns 0 only when every write end is closed, which happens when the parent
            // closes its own end after the last fork, so all copies start together. A negative
            // result such as an interrupted read just retries.
            while (read(release[0], &byte, 1) < 0) {
            }
            execIn(program, args, workdir);
        }
        close(fds[1]);
        pids.push_back(pid);
        outputs.push_back({fds[0], POLLIN, 0});
    }
    close(release[0]);
    close(release[1]);

    std::vector<ChildResult> results(copies);
    size_t open = outputs.size();
    char buffer[4096];
    while (open > 0) {
        whileRunning();
        // The 1 ms timeout makes whileRunning run about every millisecond even while no child
        // writes anything.
        if (poll(outputs.data(), outputs.size(), 1) <= 0) continue;
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (outputs[i].fd < 0 || outputs[i].revents == 0) continue;
            const ssize_t n = read(outputs[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                results[i].output.append(buffer, n);
                continue;
            }
            // A read of 0 (end of file, reported as POLLHUP or POLLIN) or an error ends that
            // child's output.
            close(outputs[i].fd);
            outputs[i].fd = -1;  // poll skips it from now on
            --open;
        }
    }
    // Statuses are collected in fork order only after every output has closed, so results[i] pairs
    // with pids[i].
    for (size_t i = 0; i < pids.size(); ++i) collectStatus(pids[i], results[i]);
    return results;
}

namespace {

// With FTW_DEPTH a directory's contents come before the directory, so remove() always meets files
// or already emptied directories; a non-zero return stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// The directories this test program made, removed with everything in them when it ends
// (unless TWE_KEEP_TEST_DIRS is set, to look at them). Forked children that end through
// exit() run this too; only the process that made the directories removes them.
class TempDirs {
public:
    ~TempDirs() {
        const char* keep = std::getenv("TWE_KEEP_TEST_DIRS");
        if (getpid() != m_owner || (keep && *keep)) return;
        for (const std::string& dir : m_dirs) {
            // 16 caps the descriptors nftw keeps open; FTW_PHYS removes symbolic links themselves
            // instead of following them.
            nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    void add(const std::string& dir) { m_dirs.push_back(dir); }

private:
    // Set when the static is built, on the first makeTempDir call in a process.
    pid_t m_owner = getpid();
    std::vector<std::string> m_dirs;
};

TempDirs& tempDirs() {
    static TempDirs dirs;
    return dirs;
}

}  // namespace

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    // With TMPDIR unset or empty the pattern is "/tmp/twe_test.XXXXXX"; mkdtemp replaces the six X
    // characters in place in the string's buffer.
    std::string pattern = std::string{base && *base ? base : "/tmp"} + "/twe_test.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    tempDirs().add(pattern);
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

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in{text};
    // getline drops each '\n', so "a\nb\n" gives {"a", "b"}, an unterminated last line still
    // counts, and "" gives no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// stat follows symbolic links, so a link whose target is gone counts as absent.
bool pathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> directoryEntries(const std::string& dir) {
    DIR* const stream = opendir(dir.c_str());
    if (!stream) throw std::runtime_error("cannot list " + dir);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(stream);
    // readdir's order is unspecified, so sorting gives tests a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace twe_test
