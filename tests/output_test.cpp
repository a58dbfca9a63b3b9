// What the programs leave behind when an output cannot be written: a full disk (a
// file-size limit stands in for it, or /dev/full), two runs writing one coverage file at
// once, output paths that cannot take a file, and standard output that cannot be written.
// Every failure ends with status 1 and a message, and a coverage file that was there
// before is either replaced by a whole new one or left byte for byte.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "coverage_file.h"
#include "output_files.h"

namespace {

using twe_test::ChildResult;

const std::string kGolden = TWE_GOLDEN_DIR;
const size_t kPoints = 1276;

struct Program {
    const char* name;
    const char* path;
};

const Program kSim{"twe_sim", TWE_SIM_PATH};
const Program kRegress{"twe_regress", TWE_REGRESS_PATH};
const Program kCosim{"twe_cosim", TWE_COSIM_PATH};

// The coverage file of an earlier good run, which a failed write must leave alone.
std::string previousCoverage() { return twe_test::readFile(kGolden + "/coverage_reset1.dat"); }

// What is wrong with `text` as a whole coverage file of the model, or "".
std::string wholeCoverageProblem(const std::string& text) {
    if (text.rfind("# SystemC::Coverage-3\n", 0) != 0) return "no header line";
    if (text.back() != '\n') return "no newline at the end";
    try {
        const size_t records = twe_coverage::parseCoverage(text).size();
        if (records != kPoints) return std::to_string(records) + " records";
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A run directory with logs/ holding the previous coverage file.
std::string directoryWithPreviousCoverage() {
    const std::string dir = twe_test::makeTempDir();
    if (mkdir((dir + "/logs").c_str(), 0777) != 0) throw std::runtime_error("mkdir logs failed");
    twe_test::writeFile(dir + "/logs/coverage.dat", previousCoverage());
    return dir;
}

// In the child, before the program starts: a run that hangs is killed instead of waiting
// for the test's time limit, and SIGPIPE has its default action.
void guardAgainstHanging() {
    alarm(60);
    std::signal(SIGPIPE, SIG_DFL);
}

// Writes beyond `bytes` fail with EFBIG, as on a full disk (with SIGXFSZ ignored, the
// limit does not kill the process).
void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
}

// `messages` appear in `output` in this order.
void expectInOrder(const std::string& output, const std::vector<std::string>& messages) {
    size_t from = 0;
    for (const std::string& message : messages) {
        const size_t at = output.find(message, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << message << "\nin:\n"
                                         << output;
        from = at + message.size();
    }
}

//======================================================================
// A full disk

struct FullDiskCase {
    const char* name;
    Program program;
    std::vector<std::string> args;
    rlim_t fileSizeLimit;    // 0: none
    bool waveformToDevFull;  // logs/vlt_dump.vcd is a link to /dev/full
    std::vector<std::string> messages;
    bool coverageReplaced;  // by a whole new file; otherwise the previous file stays
    std::vector<std::string> logsLeft;
    size_t waveformLeft = 0;  // bytes of the waveform written up to the limit; 0: not checked
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class FullDiskTest : public ::testing::TestWithParam<FullDiskCase> {};

const char* const kWaveformError = "%Error: VTWE__Trace__Slow.cpp:";

TEST_P(FullDiskTest, FailsAndKeepsOnlyWholeFiles) {
    const FullDiskCase& c = GetParam();
    const std::string dir = directoryWithPreviousCoverage();
    if (c.waveformToDevFull) {
        ASSERT_EQ(symlink("/dev/full", (dir + "/logs/vlt_dump.vcd").c_str()), 0);
    }
    const ChildResult result = twe_test::runProgram(c.program.path, c.args, dir, [&] {
        guardAgainstHanging();
        if (c.fileSizeLimit) limitFileSize(c.fileSizeLimit);
    });
    EXPECT_TRUE(result.exited(1)) << "signal " << result.signal << "\n" << result.output;
    expectInOrder(result.output, c.messages);
    EXPECT_EQ(result.output.find("PASSED"), std::string::npos) << result.output;

    const std::string coverage = twe_test::readFile(dir + "/logs/coverage.dat");
    if (c.coverageReplaced) {
        EXPECT_EQ(wholeCoverageProblem(coverage), "");
        EXPECT_NE(coverage, previousCoverage());
    } else {
        EXPECT_EQ(coverage, previousCoverage());
    }
    EXPECT_EQ(twe_test::directoryEntries(dir + "/logs"), c.logsLeft);
    if (c.waveformLeft) {
        EXPECT_EQ(twe_test::readFile(dir + "/logs/vlt_dump.vcd").size(), c.waveformLeft);
    }
}

// twe_sim's waveform is 16742 bytes, shorter than the writer's buffer: it fails when the
// file is closed at the end. twe_regress's fails in the middle of the run.
INSTANTIATE_TEST_SUITE_P(
    Outputs, FullDiskTest,
    ::testing::Values(
        FullDiskCase{
            "SimCoverage",
            kSim,
            {"+verilator+rand+reset+0"},
            64 * 1024,
            false,
            {"*-* All Finished *-*\n", "twe_sim: cannot write logs/coverage.dat: File too large\n"},
            false,
            {"coverage.dat"}},
        FullDiskCase{"SimWaveformAndCoverage",
                     kSim,
                     {"+verilator+rand+reset+0", "+trace"},
                     8 * 1024,
                     false,
                     {"*-* All Finished *-*\n", kWaveformError,
                      ": Cannot write waveform file 'logs/vlt_dump.vcd': File too large\n",
                      "twe_sim: cannot write logs/coverage.dat: File too large\n"},
                     false,
                     {"coverage.dat", "vlt_dump.vcd"},
                     8 * 1024},
        FullDiskCase{
            "SimWaveformOnDevFull",
            kSim,
            {"+verilator+rand+reset+0", "+trace"},
            0,
            true,
            {"*-* All Finished *-*\n", kWaveformError,
             ": Cannot write waveform file 'logs/vlt_dump.vcd': No space left on device\n"},
            true,
            {"coverage.dat", "vlt_dump.vcd"}},
        FullDiskCase{"RegressCoverage",
                     kRegress,
                     {"--ticks", "20000"},
                     64 * 1024,
                     false,
                     {"twe_regress: cannot write logs/coverage.dat: File too large\n",
                      "\n  mismatches                 0\nFAILED\n"},
                     false,
                     {"coverage.dat"}},
        FullDiskCase{"RegressWaveformAndCoverage",
                     kRegress,
                     {"--ticks", "20000", "+trace"},
                     64 * 1024,
                     false,
                     {kWaveformError,
                      ": Cannot write waveform file 'logs/vlt_dump.vcd': File too large\n"
                      "ended early at tick ",
                      ": the simulation stopped on the error above\n",
                      "twe_regress: cannot write logs/coverage.dat: File too large\n", "FAILED\n"},
                     false,
                     {"coverage.dat", "vlt_dump.vcd"},
                     64 * 1024},
        FullDiskCase{"RegressWaveformOnDevFull",
                     kRegress,
                     {"--ticks", "20000", "--finish", "+trace"},
                     0,
                     true,
                     {kWaveformError,
                      ": Cannot write waveform file 'logs/vlt_dump.vcd': No space left on device\n"
                      "ended early at tick ",
                      ": the simulation stopped on the error above\n", "FAILED\n"},
                     true,
                     {"coverage.dat", "vlt_dump.vcd"}}),
    [](const auto& info) { return std::string{info.param.name}; });

// Without +trace the whole log is printed as usual, then the one line that says what failed.
TEST(FullDisk, SimPrintsItsWholeLogThenWhatFailed) {
    const std::string dir = directoryWithPreviousCoverage();
    const ChildResult result =
        twe_test::runProgram(TWE_SIM_PATH, {"+verilator+rand+reset+0"}, dir, [] {
            guardAgainstHanging();
            limitFileSize(64 * 1024);
        });
    EXPECT_TRUE(result.exited(1)) << result.output;
    EXPECT_EQ(result.output, twe_test::readFile(kGolden + "/scenario.stdout")
                                 + "twe_sim: cannot write logs/coverage.dat: File too large\n");
}

// The waveform up to the limit is the reviewed one, cut off.
TEST(FullDisk, SimKeepsTheWaveformUpToTheLimit) {
    const std::string dir = directoryWithPreviousCoverage();
    const ChildResult result =
        twe_test::runProgram(TWE_SIM_PATH, {"+verilator+rand+reset+0", "+trace"}, dir, [] {
            guardAgainstHanging();
            limitFileSize(8 * 1024);
        });
    EXPECT_TRUE(result.exited(1)) << result.output;
    EXPECT_EQ(twe_test::readFile(dir + "/logs/vlt_dump.vcd"),
              twe_test::readFile(kGolden + "/scenario_reset0.vcd").substr(0, 8 * 1024));
}

//======================================================================
// Two runs writing one coverage file at once

struct Concurrent {
    Program program;
    std::vector<std::string> args;
};

void PrintTo(const Concurrent& c, std::ostream* out) { *out << c.program.name; }

class TwoRunsAtOnce : public ::testing::TestWithParam<Concurrent> {};

// Each run succeeds and leaves a whole file; a reader at any moment in between finds a
// whole file too (the previous one, or one of the runs').
TEST_P(TwoRunsAtOnce, LeaveAWholeFileEveryTime) {
    const Concurrent& c = GetParam();
    const std::string dir = directoryWithPreviousCoverage();
    const std::string path = dir + "/logs/coverage.dat";
    std::vector<std::string> tornReads;
    int reads = 0;
    const auto readNow = [&] {
        ++reads;
        const std::string problem = wholeCoverageProblem(twe_test::readFile(path));
        if (!problem.empty()) tornReads.push_back(problem);
    };
    for (int round = 0; round < 25; ++round) {
        const auto results = twe_test::runTogether(c.program.path, c.args, dir, 2, readNow);
        for (const ChildResult& result : results) {
            ASSERT_TRUE(result.exited(0)) << "round " << round << "\n" << result.output;
        }
        ASSERT_EQ(wholeCoverageProblem(twe_test::readFile(path)), "") << "round " << round;
        ASSERT_EQ(twe_test::directoryEntries(dir + "/logs"),
                  std::vector<std::string>{"coverage.dat"})
            << "round " << round;
    }
    EXPECT_GT(reads, 25);
    EXPECT_TRUE(tornReads.empty()) << tornReads.size() << " of " << reads
                                   << " reads found a broken file, first: " << tornReads[0];
}

INSTANTIATE_TEST_SUITE_P(Programs, TwoRunsAtOnce,
                         ::testing::Values(Concurrent{kSim, {"+verilator+rand+reset+0"}},
                                           Concurrent{kRegress, {"--ticks", "20000"}}),
                         [](const auto& info) { return std::string{info.param.program.name}; });

//======================================================================
// Output paths that cannot take a file, found before the run

struct UnwritablePath {
    const char* name;
    Program program;
    std::vector<std::string> args;
    std::function<void(const std::string& dir)> prepare;
    const char* message;
    bool needsAnUnprivilegedUser = false;  // root writes into a read-only directory
};

void PrintTo(const UnwritablePath& c, std::ostream* out) { *out << c.name; }

void makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0) throw std::runtime_error("mkdir failed: " + path);
}

class UnwritableOutput : public ::testing::TestWithParam<UnwritablePath> {};

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every path below `dir`, two levels deep, with the content of each regular file.
std::map<std::string, std::string> filesBelow(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : twe_test::directoryEntries(dir)) {
        const std::string path = dir + "/" + name;
        if (!isDirectory(path)) {
            files[name] = twe_test::readFile(path);
            continue;
        }
        files[name + "/"] = "";
        for (const std::string& inner : twe_test::directoryEntries(path)) {
            const std::string innerPath = path + "/" + inner;
            files[name + "/" + inner] = isDirectory(innerPath) ? "" : twe_test::readFile(innerPath);
        }
    }
    return files;
}

// Whether the program makes logs/ when it is missing: twe_sim always, twe_regress only
// for what it writes there (its coverage file by default, the waveform with +trace).
bool makesLogs(const UnwritablePath& c) {
    const auto given = [&c](const char* arg) {
        return std::find(c.args.begin(), c.args.end(), arg) != c.args.end();
    };
    return c.program.path != kRegress.path || !given("--coverage-file") || given("+trace");
}

// One line says which path and why, nothing is simulated (no start message), and the
// files already there stay as they were, with nothing added beside them but logs/ where
// the program makes it.
TEST_P(UnwritableOutput, StopsBeforeSimulating) {
    const UnwritablePath& c = GetParam();
    if (c.needsAnUnprivilegedUser && geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only directory";
    }
    const std::string dir = twe_test::makeTempDir();
    c.prepare(dir);
    std::map<std::string, std::string> expected = filesBelow(dir);
    if (!twe_test::pathExists(dir + "/logs") && makesLogs(c)) expected["logs/"] = "";

    const ChildResult result =
        twe_test::runProgram(c.program.path, c.args, dir, guardAgainstHanging);
    EXPECT_TRUE(result.exited(1)) << result.output;
    EXPECT_EQ(result.output, std::string{c.program.name} + ": " + c.message + "\n");
    EXPECT_EQ(filesBelow(dir), expected);
}

const auto kPreviousCoverageInLogs = [](const std::string& dir) {
    makeDirectory(dir + "/logs");
    twe_test::writeFile(dir + "/logs/coverage.dat", previousCoverage());
};

INSTANTIATE_TEST_SUITE_P(
    Paths, UnwritableOutput,
    ::testing::Values(UnwritablePath{"SimLogsIsAFile",
                                     kSim,
                                     {},
                                     [](const std::string& dir) {
                                         twe_test::writeFile(dir + "/logs", "not a directory\n");
                                     },
                                     "cannot write logs/coverage.dat: Not a directory"},
                      UnwritablePath{"SimCoveragePathIsADirectory",
                                     kSim,
                                     {},
                                     [](const std::string& dir) {
                                         makeDirectory(dir + "/logs");
                                         makeDirectory(dir + "/logs/coverage.dat");
                                     },
                                     "cannot write logs/coverage.dat: Is a directory"},
                      UnwritablePath{"SimWaveformPathIsADirectory",
                                     kSim,
                                     {"+trace"},
                                     [](const std::string& dir) {
                                         kPreviousCoverageInLogs(dir);
                                         makeDirectory(dir + "/logs/vlt_dump.vcd");
                                     },
                                     "cannot write logs/vlt_dump.vcd: Is a directory"},
                      UnwritablePath{"RegressMissingDirectory",
                                     kRegress,
                                     {"--coverage-file", "missing/run.dat"},
                                     [](const std::string&) {},
                                     "cannot write missing/run.dat: No such file or directory"},
                      UnwritablePath{
                          "RegressCoveragePathIsADirectory",
                          kRegress,
                          {"--coverage-file", "results"},
                          [](const std::string& dir) { makeDirectory(dir + "/results"); },
                          "cannot write results: Is a directory"},
                      UnwritablePath{"RegressDevice",
                                     kRegress,
                                     {"--coverage-file", "/dev/full"},
                                     [](const std::string&) {},
                                     "cannot write /dev/full: not a regular file"},
                      UnwritablePath{"RegressReadOnlyDirectory",
                                     kRegress,
                                     {"--coverage-file", "results/run.dat"},
                                     [](const std::string& dir) {
                                         makeDirectory(dir + "/results");
                                         chmod((dir + "/results").c_str(), 0555);
                                     },
                                     "cannot write results/run.dat: Permission denied",
                                     true},
                      UnwritablePath{"RegressReadOnlyFile",
                                     kRegress,
                                     {"--coverage-file", "results/run.dat"},
                                     [](const std::string& dir) {
                                         makeDirectory(dir + "/results");
                                         twe_test::writeFile(dir + "/results/run.dat",
                                                             previousCoverage());
                                         chmod((dir + "/results/run.dat").c_str(), 0444);
                                     },
                                     "cannot write results/run.dat: Permission denied",
                                     true},
                      UnwritablePath{"RegressWaveformPathIsADirectory",
                                     kRegress,
                                     {"+trace"},
                                     [](const std::string& dir) {
                                         kPreviousCoverageInLogs(dir);
                                         makeDirectory(dir + "/logs/vlt_dump.vcd");
                                     },
                                     "cannot write logs/vlt_dump.vcd: Is a directory"}),
    [](const auto& info) { return std::string{info.param.name}; });

//======================================================================
// Standard output that cannot be written

enum class Stdout { DevFull, ClosedPipe, Closed };

struct StdoutCase {
    const char* name;
    Program program;
    std::vector<std::string> args;
    Stdout stdoutIs;
    const char* reason;
    bool writesCoverage;
};

void PrintTo(const StdoutCase& c, std::ostream* out) { *out << c.name; }

// In the child: standard output on /dev/full, on a pipe nobody reads, or closed.
void redirectStdout(Stdout to) {
    if (to == Stdout::Closed) {
        close(STDOUT_FILENO);
        return;
    }
    int fd = -1;
    if (to == Stdout::DevFull) {
        fd = open("/dev/full", O_WRONLY);
    } else {
        int fds[2];
        if (pipe(fds) != 0) _exit(125);
        close(fds[0]);
        fd = fds[1];
    }
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(125);
    close(fd);
}

class StandardOutput : public ::testing::TestWithParam<StdoutCase> {};

// Status 1 and the reason on standard error; no signal ends the run, so its coverage
// file is written whole.
TEST_P(StandardOutput, AFailedWriteFailsTheRun) {
    const StdoutCase& c = GetParam();
    const std::string dir = twe_test::makeTempDir();
    const ChildResult result = twe_test::runProgram(c.program.path, c.args, dir, [&] {
        guardAgainstHanging();
        redirectStdout(c.stdoutIs);
    });
    EXPECT_TRUE(result.exited(1)) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.output, std::string{c.program.name}
                                 + ": cannot write to standard output: " + c.reason + "\n");
    if (c.writesCoverage) {
        EXPECT_EQ(wholeCoverageProblem(twe_test::readFile(dir + "/logs/coverage.dat")), "");
        EXPECT_EQ(twe_test::directoryEntries(dir + "/logs"),
                  std::vector<std::string>{"coverage.dat"});
    }
}

const char* const kNoSpace = "No space left on device";
const char* const kBrokenPipe = "Broken pipe";

INSTANTIATE_TEST_SUITE_P(
    Programs, StandardOutput,
    ::testing::Values(
        StdoutCase{"SimDevFull", kSim, {}, Stdout::DevFull, kNoSpace, true},
        StdoutCase{"SimClosedPipe", kSim, {}, Stdout::ClosedPipe, kBrokenPipe, true},
        StdoutCase{"SimClosed", kSim, {}, Stdout::Closed, "Bad file descriptor", true},
        StdoutCase{
            "RegressDevFull", kRegress, {"--ticks", "20000"}, Stdout::DevFull, kNoSpace, true},
        StdoutCase{"RegressClosedPipe",
                   kRegress,
                   {"--ticks", "20000"},
                   Stdout::ClosedPipe,
                   kBrokenPipe,
                   true},
        StdoutCase{"RegressHelpDevFull", kRegress, {"--help"}, Stdout::DevFull, kNoSpace, false},
        StdoutCase{"CosimDevFull", kCosim, {"--ticks", "2000"}, Stdout::DevFull, kNoSpace, false},
        StdoutCase{
            "CosimClosedPipe", kCosim, {"--ticks", "2000"}, Stdout::ClosedPipe, kBrokenPipe, false},
        StdoutCase{
            "CosimHelpClosedPipe", kCosim, {"--help"}, Stdout::ClosedPipe, kBrokenPipe, false}),
    [](const auto& info) { return std::string{info.param.name}; });

//======================================================================
// The shared writer itself

TEST(CoverageText, OnlyAWholeFileIsWhole) {
    const std::string whole = previousCoverage();
    const size_t afterFirstRecord = whole.find('\n', whole.find('\n') + 1) + 1;
    EXPECT_EQ(twe_tools::coverageTextProblem(whole, kPoints), "");
    EXPECT_EQ(twe_tools::coverageTextProblem("", kPoints), "no coverage header");
    EXPECT_EQ(twe_tools::coverageTextProblem(whole.substr(0, whole.size() - 1), kPoints),
              "the last line is cut off");
    EXPECT_EQ(twe_tools::coverageTextProblem(whole.substr(0, afterFirstRecord), kPoints),
              "the file holds 1 of 1276 records");
    EXPECT_EQ(twe_tools::coverageTextProblem(whole + "C 'x' \n", kPoints),
              "line 1278 is not a coverage record");
}

// A file that fails its check replaces nothing; the reason is the writer's errno when it
// left one, and no temporary file stays behind.
TEST(ReplaceWhole, AFailedWriteKeepsThePreviousFile) {
    const std::string dir = twe_test::makeTempDir();
    const std::string path = dir + "/coverage.dat";
    twe_test::writeFile(path, "previous\n");
    const auto writeHalf = [](const std::string& temp) {
        twe_test::writeFile(temp, "half");
        errno = ENOSPC;
    };
    const auto check = [](const std::string& text) {
        return text == "whole\n" ? "" : "not whole: " + text;
    };
    EXPECT_EQ(twe_tools::replaceWhole(path, writeHalf, check), "No space left on device");
    EXPECT_EQ(twe_test::readFile(path), "previous\n");
    EXPECT_EQ(twe_test::directoryEntries(dir), std::vector<std::string>{"coverage.dat"});

    const auto writeWithoutErrno = [](const std::string& temp) {
        twe_test::writeFile(temp, "half");
    };
    EXPECT_EQ(twe_tools::replaceWhole(path, writeWithoutErrno, check), "not whole: half");
    EXPECT_EQ(twe_test::readFile(path), "previous\n");
    EXPECT_EQ(twe_test::directoryEntries(dir), std::vector<std::string>{"coverage.dat"});
}

std::string writeWhole(const std::string& path) {
    return twe_tools::replaceWhole(
        path, [](const std::string& temp) { twe_test::writeFile(temp, "whole\n"); },
        [](const std::string& text) { return text == "whole\n" ? "" : "not whole"; });
}

mode_t permissionsOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A whole file replaces the old one, keeping its permissions (a new file gets the usual
// ones), and through a link replaces the file the link names.
TEST(ReplaceWhole, AWholeFileReplacesTheOldOne) {
    const std::string dir = twe_test::makeTempDir();
    twe_test::writeFile(dir + "/target.dat", "previous\n");
    ASSERT_EQ(chmod((dir + "/target.dat").c_str(), 0640), 0);
    ASSERT_EQ(symlink("target.dat", (dir + "/link.dat").c_str()), 0);
    const mode_t savedMask = umask(022);
    EXPECT_EQ(writeWhole(dir + "/link.dat"), "");
    EXPECT_EQ(writeWhole(dir + "/new.dat"), "");
    umask(savedMask);

    EXPECT_EQ(twe_test::readFile(dir + "/target.dat"), "whole\n");
    EXPECT_EQ(twe_test::readFile(dir + "/new.dat"), "whole\n");
    EXPECT_EQ(twe_test::directoryEntries(dir),
              (std::vector<std::string>{"link.dat", "new.dat", "target.dat"}));
    struct stat info;
    ASSERT_EQ(lstat((dir + "/link.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(permissionsOf(dir + "/target.dat"), 0640U);
    EXPECT_EQ(permissionsOf(dir + "/new.dat"), 0644U);
}

}  // namespace
