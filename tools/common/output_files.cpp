#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "verilated_cov.h"

namespace twe_tools {

namespace {

const char* const kCoverageHeader = "# SystemC::Coverage-3\n";
constexpr int kMostNameTries = 1000;

bool g_stdoutWasClosed = false;

std::string reason(int error) { return std::strerror(error); }

// "<program>: cannot write <path>: <problem>" on standard error, after what standard
// output holds so far, so that the two read in order when they go to one place.
void reportUnwritable(const char* program, const std::string& path, const std::string& problem) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path.c_str(), problem.c_str());
}

// A symbolic link is followed, so that the file it names is the one replaced.
std::string followLink(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string{resolved} : path;
}

// Creates a new, empty file beside `path`, named after it, the process and a counter
// (".coverage.dat.1234.0"); returns its descriptor and name, or -1 with errno set.
int createBeside(const std::string& path, std::string& name) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = path.substr(dir.size());
    if (base.empty()) {
        errno = EISDIR;
        return -1;
    }
    const std::string prefix = dir + "." + base + "." + std::to_string(getpid()) + ".";
    for (int n = 0; n < kMostNameTries; ++n) {
        name = prefix + std::to_string(n);
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Why no new file can be made beside `path`, or "".
std::string newFileProblem(const std::string& path) {
    std::string probe;
    const int fd = createBeside(path, probe);
    if (fd < 0) return reason(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

// Reads the whole file into `text` and makes sure it reached the disk; "" or the reason.
std::string readBack(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return reason(errno);
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    int error = got < 0 ? errno : 0;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error ? reason(error) : "";
}

// An errno that a failed write leaves: a full disk or quota, a file-size limit, a device
// error. Anything else in errno after a writer that does not report its errors is taken
// to be left over from a call that did not matter.
bool isWriteError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
}

// C '<keys>' <count>
bool isCoverageRecord(const std::string& line) {
    const size_t quote = line.rfind("' ");
    if (line.compare(0, 3, "C '") != 0 || quote == std::string::npos || quote < 3) return false;
    const std::string count = line.substr(quote + 2);
    return !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

//======================================================================
// Before a run

std::string coverageTargetProblem(const std::string& path) { return replacedFileProblem(path); }

std::string replacedFileProblem(const std::string& path) {
    const std::string target = followLink(path);
    struct stat info;
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return reason(EISDIR);
        if (!S_ISREG(info.st_mode)) return "not a regular file";
        // The rename would replace a read-only file; it is refused as a write into it is.
        if (access(target.c_str(), W_OK) != 0) return reason(errno);
    }
    return newFileProblem(target);
}

std::string waveformTargetProblem(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return newFileProblem(path);
    if (S_ISDIR(info.st_mode)) return reason(EISDIR);
    // Opened as the writer opens it, without truncating what is there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return reason(errno);
    ::close(fd);
    return "";
}

void requireWritableOutputs(const char* program, const std::string& coveragePath,
                            const std::string& waveformPath) {
    const auto refuse = [program](const std::string& path, const std::string& problem) {
        if (problem.empty()) return;
        reportUnwritable(program, path, problem);
        std::exit(1);
    };
    if (!coveragePath.empty()) refuse(coveragePath, coverageTargetProblem(coveragePath));
    if (!waveformPath.empty()) refuse(waveformPath, waveformTargetProblem(waveformPath));
}

//======================================================================
// Whole files

std::string coverageTextProblem(const std::string& text, size_t records) {
    const size_t headerSize = std::strlen(kCoverageHeader);
    if (text.compare(0, headerSize, kCoverageHeader) != 0) return "no coverage header";
    if (text.back() != '\n') return "the last line is cut off";
    size_t found = 0;
    for (size_t start = headerSize; start < text.size(); ++found) {
        const size_t end = text.find('\n', start);
        if (!isCoverageRecord(text.substr(start, end - start))) {
            return "line " + std::to_string(found + 2) + " is not a coverage record";
        }
        start = end + 1;
    }
    if (found != records) {
        return "the file holds " + std::to_string(found) + " of " + std::to_string(records)
               + " records";
    }
    return "";
}

std::string replaceWhole(const std::string& path,
                         const std::function<void(const std::string& tempPath)>& write,
                         const std::function<std::string(const std::string& text)>& check) {
    const std::string target = followLink(path);
    std::string tempPath;
    const int fd = createBeside(target, tempPath);
    if (fd < 0) return reason(errno);
    struct stat previous;
    if (stat(target.c_str(), &previous) == 0) fchmod(fd, previous.st_mode & 07777);
    ::close(fd);
    errno = 0;
    write(tempPath);
    const int writeError = errno;  // the reason, when the writer does not report its errors
    std::string text;
    std::string problem = readBack(tempPath, text);
    if (problem.empty()) {
        problem = check(text);
        if (!problem.empty() && isWriteError(writeError)) problem = reason(writeError);
    }
    if (problem.empty() && std::rename(tempPath.c_str(), target.c_str()) != 0) {
        problem = reason(errno);
    }
    if (!problem.empty()) ::unlink(tempPath.c_str());
    return problem;
}

std::string createFileBeside(const std::string& path) {
    std::string name;
    const int fd = createBeside(path, name);
    if (fd < 0) return "";
    ::close(fd);
    return name;
}

std::string writeCoverage(const std::string& path, size_t records) {
    return replaceWhole(
        path, [](const std::string& tempPath) { VerilatedCov::write(tempPath.c_str()); },
        [records](const std::string& text) { return coverageTextProblem(text, records); });
}

bool writeCoverageOrReport(const char* program, const std::string& path, size_t records) {
    const std::string problem = writeCoverage(path, records);
    if (problem.empty()) return true;
    reportUnwritable(program, path, problem);
    return false;
}

//======================================================================
// Standard output

void protectStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            ::close(opened);
        }
        if (fd == STDOUT_FILENO) g_stdoutWasClosed = true;
    }
}

bool standardOutputWritten(const char* program) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = g_stdoutWasClosed ? EBADF : errno;
    if (flushed && !std::ferror(stdout) && !g_stdoutWasClosed) return true;
    std::fprintf(stderr, "%s: cannot write to standard output%s%s\n", program, error ? ": " : "",
                 error ? std::strerror(error) : "");
    return false;
}

void showHelpAndExit(const char* program, const char* usage) {
    std::fputs(usage, stdout);
    std::exit(standardOutputWritten(program) ? 0 : 1);
}

}  // namespace twe_tools
