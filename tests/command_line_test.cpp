// The command lines of the project's programs: one set of rules for numbers everywhere,
// and twe_bench's own options, its clean-up and a results file it cannot write.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "command_line.h"

namespace {

// name is the prefix a program puts before each of its usage errors; path is the executable the
// tests run.
struct Program {
    const char* name;
    const char* path;
};

// Each program here is run against every entry of kBadCounts, so a rule for --seed that differs
// between programs fails for that program alone.
const Program kPrograms[] = {
    {"twe_regress", TWE_REGRESS_PATH},
    {"twe_cosim", TWE_COSIM_PATH},
    {"twe_bench", TWE_BENCH_PATH},
};

// A value for --seed that each program refuses in the same words.
struct BadCount {
    const char* name;
    std::vector<std::string> args;
    const char* problem;
};

// problem is the text expected between "NAME: " and " (see --help)". 18446744073709551616 is 2^64,
// one past UINT64_MAX, so it is all digits and is refused as too large. The other values are
// refused as not a whole number because they are empty or hold a sign, blank, letter or "x".
const BadCount kBadCounts[] = {
    {"Missing", {"--seed"}, "--seed needs a value"},
    {"Empty", {"--seed", ""}, "--seed needs a non-negative whole number, not ''"},
    {"Negative", {"--seed", "-5"}, "--seed needs a non-negative whole number, not '-5'"},
    {"LeadingBlank", {"--seed", " 5"}, "--seed needs a non-negative whole number, not ' 5'"},
    {"TrailingLetters",
     {"--seed", "12abc"},
     "--seed needs a non-negative whole number, not '12abc'"},
    {"Hexadecimal", {"--seed", "0x10"}, "--seed needs a non-negative whole number, not '0x10'"},
    {"TwoToThe64",
     {"--seed", "18446744073709551616"},
     "--seed value is too large: 18446744073709551616"},
};

// The rules themselves, as every reader of numbers applies them (the command lines above,
// coverage files, the list of zero points): decimal digits only, up to 2^64 - 1.
struct DecimalCase {
    const char* name;
    const char* text;
    twe_tools::NumberProblem problem;
    uint64_t value;
};

// Lets gtest show a failing parameter by its name instead of its raw bytes.
void PrintTo(const DecimalCase& c, std::ostream* out) { *out << c.name; }

class DecimalRules : public ::testing::TestWithParam<DecimalCase> {};

// Both fields are compared, so a refused text must also leave value at 0.
TEST_P(DecimalRules, AcceptDigitsThatFitIn64Bits) {
    const DecimalCase& c = GetParam();
    const twe_tools::DecimalNumber number = twe_tools::readDecimal(c.text);
    EXPECT_EQ(number.problem, c.problem);
    EXPECT_EQ(number.value, c.value);
}

using twe_tools::NumberProblem;
// The lambda turns each case's name into the test's name, e.g.
// Texts/DecimalRules.AcceptDigitsThatFitIn64Bits/LeadingZeros. gtest accepts only letters, digits
// and underscores there, which every name here keeps to.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalRules,
    ::testing::Values(
        DecimalCase{"Zero", "0", NumberProblem::None, 0},
        DecimalCase{"LeadingZeros", "0042", NumberProblem::None, 42},
        DecimalCase{"Largest", "18446744073709551615", NumberProblem::None, UINT64_MAX},
        DecimalCase{"TwoToThe64", "18446744073709551616", NumberProblem::TooLarge, 0},
        DecimalCase{"Empty", "", NumberProblem::NotDigits, 0},
        DecimalCase{"Sign", "+5", NumberProblem::NotDigits, 0},
        DecimalCase{"TrailingBlank", "5 ", NumberProblem::NotDigits, 0},
        // Not a number decides before too large.
        DecimalCase{"LongAndLetters", "184467440737095516160x", NumberProblem::NotDigits, 0}),
    [](const auto& info) { return std::string{info.param.name}; });

// One program paired with one bad --seed value.
struct Case {
    Program program;
    BadCount bad;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.program.name << " " << c.bad.name; }

class NumberRules : public ::testing::TestWithParam<Case> {};

// A usage error is one line on stderr and exit status 2, before anything runs.
TEST_P(NumberRules, AreTheSameInEveryProgram) {
    const Case& c = GetParam();
    // Each run starts in an empty directory of its own, so the check for logs below shows what
    // this run created.
    const twe_test::DirectoryRun run = twe_test::runInFreshDirectory(c.program.path, c.bad.args);
    EXPECT_TRUE(run.result.exited(2)) << run.result.output;
    EXPECT_EQ(run.result.output,
              std::string{c.program.name} + ": " + c.bad.problem + " (see --help)\n");
    // No logs directory means the refusal came before any simulation could write one.
    EXPECT_FALSE(twe_test::pathExists(run.dir + "/logs"));
}

// Builds the cross product in program order: 3 programs × 7 values = 21 cases.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Program& program : kPrograms) {
        for (const BadCount& bad : kBadCounts) cases.push_back({program, bad});
    }
    return cases;
}

// Names combine program and case, e.g. twe_cosim_Negative, so each pair has a distinct test name.
INSTANTIATE_TEST_SUITE_P(Programs, NumberRules, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             return std::string{info.param.program.name} + "_"
                                    + info.param.bad.name;
                         });

//======================================================================
// twe_bench

struct BenchArguments {
    const char* name;
    std::vector<std::string> args;
    const char* problem;
};

void PrintTo(const BenchArguments& b, std::ostream* out) { *out << b.name; }

class BenchUsage : public ::testing::TestWithParam<BenchArguments> {};

// Same output format as the shared number rules, for options that only twe_bench has.
TEST_P(BenchUsage, IsRefused) {
    const BenchArguments& bad = GetParam();
    const twe_test::DirectoryRun run = twe_test::runInFreshDirectory(TWE_BENCH_PATH, bad.args);
    EXPECT_TRUE(run.result.exited(2)) << run.result.output;
    EXPECT_EQ(run.result.output, std::string{"twe_bench: "} + bad.problem + " (see --help)\n");
}

// 4294967297 is 2^32 + 1, which cut to 32 bits would be 1, an accepted count. Its refusal shows
// the range is checked on the full value. "--tick" is refused even though it begins "--ticks", so
// a shortened option is not taken for a longer one.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BenchUsage,
    ::testing::Values(BenchArguments{"NoRuns", {"--runs", "0"}, "--runs needs 1 to 1000 runs"},
                      BenchArguments{
                          "RunsPastAnInt", {"--runs", "4294967297"}, "--runs needs 1 to 1000 runs"},
                      BenchArguments{"NoTicks", {"--ticks", "0"}, "--ticks needs at least 1 tick"},
                      BenchArguments{"Unknown", {"--tick", "5"}, "unknown argument '--tick'"}),
    [](const auto& info) { return std::string{info.param.name}; });

// Each option, +trace included, must appear somewhere in the help text.
TEST(Bench, HelpDescribesEveryOption) {
    const twe_test::DirectoryRun run = twe_test::runInFreshDirectory(TWE_BENCH_PATH, {"--help"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    for (const char* option :
         {"--ticks", "--runs", "--seed", "--keep-vcd", "--against-uncounted", "+trace"})
        EXPECT_NE(run.result.output.find(option), std::string::npos) << option;
}

// With +trace the runs use a directory of their own below $TMPDIR, gone afterwards.
TEST(Bench, TraceLeavesNothingBehind) {
    // workDir is the run's working directory and tmp stands in for $TMPDIR; both must be empty
    // once twe_bench exits.
    const std::string workDir = twe_test::makeTempDir();
    const std::string tmp = twe_test::makeTempDir();
    // Set in this process before the run so the child sees it. It is unset afterwards so later
    // tests run without it.
    setenv("TMPDIR", tmp.c_str(), 1);
    const twe_test::ChildResult result =
        twe_test::runProgram(TWE_BENCH_PATH, {"--ticks", "2000", "--runs", "2", "+trace"}, workDir);
    unsetenv("TMPDIR");
    EXPECT_TRUE(result.exited(0)) << result.output;
    EXPECT_NE(result.output.find("median of 2 runs of 2000 ticks with +trace: "), std::string::npos)
        << result.output;
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "left behind in " << tmp;
    EXPECT_TRUE(std::filesystem::is_empty(workDir)) << "left behind in " << workDir;
    std::filesystem::remove_all(tmp);
    std::filesystem::remove_all(workDir);
}

// --against-uncounted: a run of twe_bench_uncounted after each run, and the share of its
// speed the counting model keeps.
TEST(Bench, AgainstUncountedRunsBothModels) {
    const twe_test::DirectoryRun run = twe_test::runInFreshDirectory(
        TWE_BENCH_PATH, {"--against-uncounted", "--runs", "2", "--ticks", "2000", "--seed", "7"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    // A figure with exactly three decimals; the percentage below has one.
    const std::string number = "[0-9]+\\.[0-9]{3}";
    const std::string percent = "[0-9]+\\.[0-9]%";
    for (const char* runNumber : {"1", "2"}) {
        // "(^|\n)" makes each run line match only from the start of a line, whether it is the
        // first line or follows another.
        const std::regex line{std::string{"(^|\n)run "} + runNumber + ": " + number
                              + " million ticks/s; uncounted " + number + " million ticks/s \\("
                              + percent + "\\)\n"};
        EXPECT_TRUE(std::regex_search(run.result.output, line)) << run.result.output;
    }
    // In ECMAScript regexes "$" matches only the end of the text, so the summary must be the last
    // line of the output.
    const std::regex summary{"\nmedian of twe_bench_uncounted's runs: " + number
                             + " million ticks/s; with coverage counting " + percent
                             + " of that\n$"};
    EXPECT_TRUE(std::regex_search(run.result.output, summary)) << run.result.output;
}

// twe_bench copied alone into an empty directory. The expected message shows it looks for
// twe_bench_uncounted beside its own path, and ends with status 1, not the usage status 2.
TEST(Bench, AgainstUncountedNeedsTheOtherProgram) {
    const std::string dir = twe_test::makeTempDir();
    const std::string lonely = dir + "/twe_bench";
    std::filesystem::copy_file(TWE_BENCH_PATH, lonely);
    const twe_test::ChildResult result =
        twe_test::runProgram(lonely, {"--against-uncounted", "--ticks", "1000"}, dir);
    EXPECT_TRUE(result.exited(1)) << result.output;
    EXPECT_EQ(result.output,
              "twe_bench: cannot run " + dir + "/twe_bench_uncounted: No such file or directory\n");
    std::filesystem::remove_all(dir);
}

// Results that cannot be written are not a success.
// Runs `command` with standard output on a full disk; the child exits 4 when it failed.
twe_test::ChildResult benchOnAFullDisk(const char* command) {
    // Exit 3 marks a child that could not redirect stdout, keeping it apart from 4, which means
    // the command itself failed. std::system runs the command through the shell, which inherits
    // the redirected stdout.
    return twe_test::runInChild([command] {
        if (!std::freopen("/dev/full", "w", stdout)) std::_Exit(3);
        std::_Exit(std::system(command) == 0 ? 0 : 4);
    });
}

TEST(Bench, ResultsItCannotWriteFail) {
    // TWE_BENCH_PATH must expand to a string literal for this concatenation. The shell splits the
    // command on blanks, so the path is used unquoted.
    const twe_test::ChildResult result = benchOnAFullDisk(TWE_BENCH_PATH " --ticks 1000 --runs 1");
    EXPECT_TRUE(result.exited(4)) << result.output;
    // Only stdout goes to /dev/full, so twe_bench's message about it still reaches result.output.
    EXPECT_NE(result.output.find("twe_bench: cannot write the results: No space left on device"),
              std::string::npos)
        << result.output;
}

TEST(Bench, HelpItCannotWriteFails) {
    // Help, which otherwise exits 0 (see HelpDescribesEveryOption), must also fail when its text
    // cannot be written.
    EXPECT_TRUE(benchOnAFullDisk(TWE_BENCH_PATH " --help").exited(4));
}

}  // namespace
