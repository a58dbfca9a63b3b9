// twe_cosim as users run it: short runs pass, a value changed in one side is caught at
// the tick it changed and named, a run that the design ends early or whose results cannot
// be written fails, and bad command lines are refused before anything is simulated.

#include <gtest/gtest.h>

#include <bitset>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

using twe_test::DirectoryRun;

DirectoryRun runCosim(const std::vector<std::string>& args) {
    return twe_test::runInFreshDirectory(TWE_COSIM_PATH, args);
}

// The first number on the summary line that starts with `label`.
uint64_t summaryFigure(const std::string& output, const std::string& label) {
    std::smatch match;
    const std::regex line{"\n  " + label + " +([0-9]+)"};
    if (!std::regex_search(output, match, line)) {
        ADD_FAILURE() << "no summary line " << label << " in\n" << output;
        return 0;
    }
    return std::stoull(match[1]);
}

// A value as printed, "0x" and hex digits with optional '_' separators.
std::bitset<72> printedBits(const std::string& text) {
    std::bitset<72> bits;
    for (char c : text.substr(2)) {
        if (c == '_') continue;
        bits <<= 4;
        bits |= std::bitset<72>(std::stoul(std::string(1, c), nullptr, 16));
    }
    return bits;
}

//======================================================================
// Short runs

// Three seeds, 300 thousand ticks in all: the RTL and the model agree at every tick, over
// traffic that made requests and produced translations.
TEST(ShortCosimulation, SeedsPass) {
    for (const char* seed : {"21", "22", "23"}) {
        const DirectoryRun run = runCosim({"--seed", seed, "--ticks", "100000"});
        ASSERT_TRUE(run.result.exited(0)) << run.result.output;
        EXPECT_NE(run.result.output.find("\nPASSED\n"), std::string::npos) << run.result.output;
        EXPECT_EQ(run.result.output.find("difference"), std::string::npos);
        EXPECT_NE(run.result.output.find("seed " + std::string{seed} + ", 100000 of 100000 ticks"),
                  std::string::npos)
            << run.result.output;
        EXPECT_GT(summaryFigure(run.result.output, "requests"), 1000U);
        EXPECT_GT(summaryFigure(run.result.output, "translations"), 1000U);
        EXPECT_EQ(summaryFigure(run.result.output, "compared values"), 28U);
    }
}

//======================================================================
// Differences are caught

struct FlipCase {
    const char* label;
    const char* flip;  // --flip-bit SIDE:NAME:BIT@TICK
    const char* tick;  // where the run must stop
    const char* edge;  // "rising" or "falling"
    const char* name;  // the value it must name
    unsigned bit;
};

void PrintTo(const FlipCase& c, std::ostream* out) { *out << c.flip; }

class CaughtDifference : public ::testing::TestWithParam<FlipCase> {};

// One bit inverted in one side after a tick's evaluation stops the run at that tick: the
// value is named with both sides' values, which differ in exactly that bit, the cycle's
// inputs follow, and the run fails with status 1.
TEST_P(CaughtDifference, StopsAtTheTickNamingTheValue) {
    const FlipCase& c = GetParam();
    const DirectoryRun run = runCosim({"--seed", "3", "--ticks", "200000", "--flip-bit", c.flip});
    const std::string& output = run.result.output;
    ASSERT_TRUE(run.result.exited(1)) << output;
    EXPECT_NE(output.find(std::string{"difference at tick "} + c.tick + " (" + c.edge
                          + " edge of clk)\n"),
              std::string::npos)
        << output;
    std::smatch match;
    const std::regex valueLine{"\n  "
                               + std::regex_replace(c.name, std::regex{R"([\[\].])"}, R"(\$&)")
                               + ": model (0x[0-9a-f_]+), rtl (0x[0-9a-f_]+)\n"};
    ASSERT_TRUE(std::regex_search(output, match, valueLine)) << output;
    EXPECT_EQ(printedBits(match[1]) ^ printedBits(match[2]), std::bitset<72>{}.set(c.bit));
    const std::regex anyValueLine{"\n  [^ ]+: model 0x"};
    EXPECT_EQ(std::distance(std::sregex_iterator(output.begin(), output.end(), anyValueLine),
                            std::sregex_iterator()),
              1)
        << "only the flipped value differs:\n"
        << output;
    EXPECT_NE(output.find("\n  inputs of the cycle: res_n="), std::string::npos) << output;
    EXPECT_NE(output.find(std::string{", "} + c.tick + " of 200000 ticks"), std::string::npos);
    EXPECT_NE(output.find("\nFAILED\n"), std::string::npos);
    EXPECT_EQ(output.find("PASSED"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Flips, CaughtDifference,
    ::testing::Values(
        // An output port of the RTL, at a falling edge in the middle of the traffic.
        FlipCase{"RtlOutputPort", "rtl:data_to_memory:47@20000", "20000", "falling",
                 "data_to_memory", 47},
        // The cache head of the model, at a rising edge.
        FlipCase{"ModelCacheHead", "model:TWE.VA48_CAM.HEAD:3@30001", "30001", "rising",
                 "TWE.VA48_CAM.HEAD", 3},
        // The top tag bit of a cache entry of the RTL, in the third 32-bit word.
        FlipCase{"RtlCacheEntryTopBit", "rtl:TWE.VA48_CAM.MEMORY[9]:71@40001", "40001", "rising",
                 "TWE.VA48_CAM.MEMORY[9]", 71},
        // A stack flag at the very first evaluation.
        FlipCase{"ModelStackFlagAtFirstTick", "model:TWE.RAS16X48_K32.RAS_STACK_empty:0@1", "1",
                 "rising", "TWE.RAS16X48_K32.RAS_STACK_empty", 0}),
    [](const ::testing::TestParamInfo<FlipCase>& info) { return info.param.label; });

//======================================================================
// A run that ends early fails

// The design's end command makes both sides $finish at the same rising edge, which the
// shared runtime answers by exiting with status 0: the run must still fail, and say where.
TEST(EarlyEnd, FinishInBothSidesFails) {
    const DirectoryRun run = runCosim({"--ticks", "100000", "--end-command-at", "5000"});
    const std::string& output = run.result.output;
    EXPECT_TRUE(run.result.exited(1)) << output;
    EXPECT_NE(output.find("*-* All Finished *-*"), std::string::npos) << output;
    EXPECT_NE(output.find("twe_cosim: the simulation ended ($finish) at tick 5001 of 100000\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("\nFAILED\n"), std::string::npos);
    EXPECT_EQ(output.find("PASSED"), std::string::npos);
}

// Results that cannot be written are no pass: standard output on a full device.
TEST(UnwritableOutput, FailsWithAMessage) {
    const twe_test::ChildResult result = twe_test::runProgram(
        "/bin/sh", {"-c", "exec \"$0\" --ticks 10000 > /dev/full", TWE_COSIM_PATH}, ".");
    EXPECT_TRUE(result.exited(1)) << result.output;
    EXPECT_NE(result.output.find("twe_cosim: cannot write to standard output: No space left on "
                                 "device\n"),
              std::string::npos)
        << result.output;
}

//======================================================================
// Command line

TEST(CommandLine, HelpListsTheOptions) {
    const DirectoryRun run = runCosim({"--help"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    for (const char* option : {"usage: twe_cosim", "--seed N", "--ticks N", "--flip-bit",
                               "--end-command-at", "Exit status"}) {
        EXPECT_NE(run.result.output.find(option), std::string::npos) << option;
    }
}

struct UsageCase {
    const char* label;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    for (const std::string& arg : c.args) *out << (&arg == &c.args.front() ? "" : " ") << arg;
}

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// Refused with status 2 and a message that names the problem, before either side is
// evaluated.
TEST_P(UsageError, IsRefusedWithAMessage) {
    const UsageCase& c = GetParam();
    const DirectoryRun run = runCosim(c.args);
    EXPECT_TRUE(run.result.exited(2)) << run.result.output;
    EXPECT_NE(run.result.output.find(std::string{"twe_cosim: "} + c.message + " (see --help)\n"),
              std::string::npos)
        << run.result.output;
    EXPECT_EQ(run.result.output.find("Model running"), std::string::npos) << run.result.output;
}

INSTANTIATE_TEST_SUITE_P(
    BadArguments, UsageError,
    ::testing::Values(UsageCase{"TicksWithoutValue", {"--ticks"}, "--ticks needs a value"},
                      UsageCase{"SeedNotANumber",
                                {"--seed", "7x"},
                                "--seed needs a non-negative whole number, not '7x'"},
                      UsageCase{"SeedTooLarge",
                                {"--seed", "99999999999999999999999"},
                                "--seed value is too large: 99999999999999999999999"},
                      UsageCase{"ZeroTicks", {"--ticks", "0"}, "--ticks needs at least 1 tick"},
                      UsageCase{"PlusArgument", {"+trace"}, "unknown argument '+trace'"},
                      UsageCase{"FlipWithoutBitAndTick",
                                {"--flip-bit", "rtl:locked"},
                                "--flip-bit 'rtl:locked': expected SIDE:NAME:BIT@TICK"},
                      UsageCase{"FlipOfUnknownSide",
                                {"--flip-bit", "cpu:locked:0@5"},
                                "--flip-bit 'cpu:locked:0@5': SIDE is model or rtl"},
                      UsageCase{
                          "FlipOfUnknownValue",
                          {"--flip-bit", "rtl:TWE.HEAD:0@5"},
                          "--flip-bit 'rtl:TWE.HEAD:0@5': no compared value is called 'TWE.HEAD'"},
                      UsageCase{"FlipBitAboveWidth",
                                {"--flip-bit", "model:TWE.STATE:3@5"},
                                "--flip-bit 'model:TWE.STATE:3@5': BIT is 0 to 2 for TWE.STATE"},
                      UsageCase{"FlipAtTickZero",
                                {"--flip-bit", "model:TWE.STATE:1@0"},
                                "--flip-bit 'model:TWE.STATE:1@0': TICK is a tick number from 1"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.label; });

}  // namespace
