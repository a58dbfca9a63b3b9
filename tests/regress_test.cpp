// The constrained-random regression: a short run of a few seeds, reproducibility, its
// command line, and that the scoreboard catches a model that goes wrong.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "VTWE.h"
#include "child_process.h"
#include "coverage_file.h"
#include "regression.h"
#include "verilated.h"

namespace {

using twe_test::ChildResult;

using RegressRun = twe_test::DirectoryRun;

RegressRun runRegress(const std::vector<std::string>& args) {
    return twe_test::runInFreshDirectory(TWE_REGRESS_PATH, args);
}

// `text` with the first `from` replaced by `to`.
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The first number on the summary line that starts with `label`.
uint64_t summaryFigure(const std::string& output, const std::string& label) {
    std::istringstream lines{output};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("  " + label, 0) == 0) return std::stoull(line.substr(2 + label.size()));
    }
    ADD_FAILURE() << "no summary line " << label << " in\n" << output;
    return 0;
}

//======================================================================
// Short regression, as on every CI run

// A few seeds, a few hundred thousand ticks in all: every cycle matches the reference,
// and the traffic reached hits, walks, withdrawals, locks, wrong keys and resets.
TEST(ShortRegression, SeedsPassWithEveryKindOfTraffic) {
    std::map<std::string, uint64_t> totals;
    const char* const figures[] = {"translations",  "page-table reads", "withdrawn",
                                   "lock commands", "unlock attempts",  "resets"};
    for (const char* seed : {"11", "12", "13"}) {
        const RegressRun run = runRegress({"--seed", seed, "--ticks", "100000"});
        ASSERT_TRUE(run.result.exited(0)) << run.result.output;
        EXPECT_NE(run.result.output.find("\nPASSED\n"), std::string::npos) << run.result.output;
        EXPECT_EQ(summaryFigure(run.result.output, "mismatches"), 0U);
        for (const char* figure : figures)
            totals[figure] += summaryFigure(run.result.output, figure);
        const auto records = twe_coverage::parseCoverage(run.file("logs/coverage.dat"));
        EXPECT_EQ(records.size(), 1276U);
        // A hit, a walk to the end, and a request withdrawn in the cycle of its result.
        EXPECT_GT(twe_coverage::pointCount(records, "TOP.TWE", 238, 2, "if"), 0U);
        EXPECT_GT(twe_coverage::pointCount(records, "TOP.TWE", 301, 2, "if"), 0U);
        EXPECT_GT(twe_coverage::pointCount(records, "TOP.TWE", 308, 2, "if"), 0U);
    }
    for (const char* figure : figures) EXPECT_GT(totals[figure], 0U) << figure;
}

TEST(ShortRegression, SeedRepeatsTheRunExactly) {
    const RegressRun first = runRegress({"--seed", "5", "--ticks", "60000"});
    const RegressRun second = runRegress({"--seed", "5", "--ticks", "60000"});
    const RegressRun other = runRegress({"--seed", "6", "--ticks", "60000"});
    ASSERT_TRUE(first.result.exited(0) && second.result.exited(0) && other.result.exited(0));
    const auto coverage = [](const RegressRun& run) { return run.file("logs/coverage.dat"); };
    EXPECT_EQ(first.result.output, second.result.output);
    EXPECT_EQ(coverage(first), coverage(second));
    EXPECT_NE(coverage(first), coverage(other));
}

// With --finish the run ends through the design's own command.
TEST(ShortRegression, FinishEndsThroughTheDesign) {
    const RegressRun run =
        runRegress({"--ticks", "2000", "--finish", "--coverage-file", "end.dat"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    EXPECT_NE(run.result.output.find("*-* All Finished *-*\n- TWE.sv:183: Verilog $finish\n"),
              std::string::npos)
        << run.result.output;
    const auto records = twe_coverage::parseCoverage(run.file("end.dat"));
    EXPECT_EQ(twe_coverage::pointCount(records, "TOP.TWE", 181, 3, "if"), 1U);
}

// --ticks N runs ticks 1 to N exactly: tick 1 is the start-up evaluation, then falling
// edges (even ticks) and rising edges (odd) take turns. The coverage counts them: the
// stack acts on every falling edge (RAS.sv:241), its controller's state register on every
// rising edge after tick 1 (RAS.sv:107). --finish adds the design's end command after
// them, starting with the rising edge of a cycle the run ended in.
struct TickCount {
    std::vector<std::string> args;
    const char* summary;  // the first line of the summary, after "twe_regress: seed 1, "
    uint64_t fallingEdges;
    uint64_t risingEdges;
};

TEST(ShortRegression, RunsTheTicksAsked) {
    const TickCount cases[] = {
        {{"--ticks", "1"}, "1 ticks of 1", 0, 0},
        {{"--ticks", "2"}, "2 ticks of 2", 1, 0},
        {{"--ticks", "10"}, "10 ticks of 10", 5, 4},
        {{"--ticks", "11"}, "11 ticks of 11", 5, 5},
        {{"--ticks", "10", "--finish"},
         "10 ticks of 10, then the design's end command: ended at tick 13",
         6,
         6},
        {{"--ticks", "11", "--finish"},
         "11 ticks of 11, then the design's end command: ended at tick 13",
         6,
         6},
    };
    for (const TickCount& c : cases) {
        const RegressRun run = runRegress(c.args);
        const std::string& out = run.result.output;
        EXPECT_TRUE(run.result.exited(0)) << out;
        EXPECT_NE(out.find(std::string{"\ntwe_regress: seed 1, "} + c.summary + "\n"),
                  std::string::npos)
            << out;
        const auto records = twe_coverage::parseCoverage(run.file("logs/coverage.dat"));
        EXPECT_EQ(
            twe_coverage::pointCount(records, "TOP.TWE.RAS16X48_K32.RAS_STACK", 241, 1, "block"),
            c.fallingEdges)
            << c.summary;
        EXPECT_EQ(twe_coverage::pointCount(records, "TOP.TWE.RAS16X48_K32", 107, 1, "block"),
                  c.risingEdges)
            << c.summary;
    }
}

// The design's start-up values come from the seed: a seed repeats them (above), other
// seeds give others. The tied stack key moves only at start-up, when its start-up value
// differs from the tie (all ones, not all zeros), so its toggle count shows them.
TEST(StartUpValues, ComeFromTheSeedUnlessTheCommandLineChoosesOthers) {
    const auto tiedKeyToggles = [](const RegressRun& run) {
        const auto records = twe_coverage::parseCoverage(run.file("logs/coverage.dat"));
        return twe_coverage::pointCount(records, "TOP.TWE", 115, 16, "ras_key_int[0]");
    };
    std::map<uint64_t, int> seedsByCount;
    for (const char* seed : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
        const RegressRun run = runRegress({"--seed", seed, "--ticks", "2000"});
        ASSERT_TRUE(run.result.exited(0)) << run.result.output;
        EXPECT_NE(
            run.result.output.find("\n  start-up values   random, runtime seed "
                                   + std::to_string(twe_regress::startUpSeed(std::stoull(seed)))
                                   + " (from --seed)\n"),
            std::string::npos)
            << run.result.output;
        ++seedsByCount[tiedKeyToggles(run)];
    }
    EXPECT_EQ(seedsByCount.size(), 2U) << "the tied key moved in all seeds or in none";

    const RegressRun zeros = runRegress({"--ticks", "2000", "+verilator+rand+reset+0"});
    const RegressRun ones = runRegress({"--ticks", "2000", "+verilator+rand+reset+1"});
    const RegressRun other = runRegress({"--ticks", "2000", "+verilator+seed+77"});
    EXPECT_EQ(tiedKeyToggles(zeros), 0U);
    EXPECT_EQ(tiedKeyToggles(ones), 1U);
    // Other start-up values, the same traffic: the summaries differ in one line.
    const RegressRun same = runRegress({"--ticks", "2000"});
    const std::string line = "\n  start-up values   random, runtime seed "
                             + std::to_string(twe_regress::startUpSeed(1)) + " (from --seed)\n";
    for (const auto& [run, text] :
         {std::pair{&zeros, "all zeros (+verilator+rand+reset+0)"},
          std::pair{&ones, "all ones (+verilator+rand+reset+1)"},
          std::pair{&other, "random, runtime seed 77 (+verilator+seed+77)"}}) {
        EXPECT_EQ(run->result.output,
                  replaceFirst(same.result.output, line,
                               std::string{"\n  start-up values   "} + text + "\n"));
    }
}

// twe_regress makes logs/ only for what it writes there.
TEST(ShortRegression, MakesLogsOnlyForWhatItWritesThere) {
    const RegressRun elsewhere = runRegress({"--ticks", "2000", "--coverage-file", "run.dat"});
    EXPECT_TRUE(elsewhere.result.exited(0)) << elsewhere.result.output;
    EXPECT_EQ(twe_test::directoryEntries(elsewhere.dir), std::vector<std::string>{"run.dat"});
    const RegressRun byDefault = runRegress({"--ticks", "2000"});
    EXPECT_EQ(twe_test::directoryEntries(byDefault.dir + "/logs"),
              std::vector<std::string>{"coverage.dat"});
    const RegressRun traced =
        runRegress({"--ticks", "2000", "--coverage-file", "run.dat", "+trace"});
    EXPECT_EQ(twe_test::directoryEntries(traced.dir + "/logs"),
              std::vector<std::string>{"vlt_dump.vcd"});
}

// A run the design ends before its ticks, without --finish, fails; its coverage is
// still written.
TEST(ShortRegression, AnEndItDidNotAskForFails) {
    const RegressRun run =
        runRegress({"--ticks", "5000", "--end-command-at", "1001", "--coverage-file", "end.dat"});
    EXPECT_TRUE(run.result.exited(1)) << run.result.output;
    const std::string& out = run.result.output;
    EXPECT_NE(out.find("*-* All Finished *-*\n- TWE.sv:183: Verilog $finish\nended early at tick "
                       "1003: the simulation finished before tick 5000, which this run did not "
                       "ask for\ntwe_regress: seed 1, 1003 ticks of 5000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n  mismatches                 0\nFAILED\n"), std::string::npos) << out;
    EXPECT_EQ(twe_coverage::parseCoverage(run.file("end.dat")).size(), 1276U);

    // Also when the design ends the simulation at the run's last tick.
    const RegressRun atTheEnd =
        runRegress({"--ticks", "1003", "--end-command-at", "1001", "--coverage-file", "end.dat"});
    EXPECT_TRUE(atTheEnd.result.exited(1)) << atTheEnd.result.output;
    EXPECT_NE(atTheEnd.result.output.find(
                  "\nended early at tick 1003: the simulation finished at its last tick, which "
                  "this run did not ask for\ntwe_regress: seed 1, 1003 ticks of 1003\n"),
              std::string::npos)
        << atTheEnd.result.output;
}

//======================================================================
// Command line

struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
// Shown by its name in test output.
void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }

class RegressUsage : public ::testing::TestWithParam<BadArguments> {};

// A usage error is one line and exit status 2, before anything is simulated.
TEST_P(RegressUsage, RejectedBeforeSimulating) {
    const BadArguments& bad = GetParam();
    const RegressRun run = runRegress(bad.args);
    EXPECT_TRUE(run.result.exited(2)) << run.result.output;
    EXPECT_EQ(run.result.output, std::string{"twe_regress: "} + bad.message + " (see --help)\n");
    EXPECT_FALSE(twe_test::pathExists(run.dir + "/logs"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RegressUsage,
    ::testing::Values(
        BadArguments{"UnknownFlag", {"--tick", "5"}, "unknown argument '--tick'"},
        BadArguments{"MissingValue", {"--seed"}, "--seed needs a value"},
        BadArguments{"NonNumeric",
                     {"--ticks", "many"},
                     "--ticks needs a non-negative whole number, not 'many'"},
        BadArguments{"Negative",
                     {"--ticks", "-100"},
                     "--ticks needs a non-negative whole number, not '-100'"},
        BadArguments{"TrailingGarbage",
                     {"--seed", "7x"},
                     "--seed needs a non-negative whole number, not '7x'"},
        BadArguments{"NoTicks", {"--ticks", "0"}, "--ticks needs at least 1 tick"},
        BadArguments{"TooLarge",
                     {"--ticks", "99999999999999999999999"},
                     "--ticks value is too large: 99999999999999999999999"},
        BadArguments{"EmptyCoveragePath", {"--coverage-file", ""}, "--coverage-file needs a path"}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(RegressUsage, HelpDescribesEveryOption) {
    const RegressRun run = runRegress({"--help"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    for (const char* option :
         {"--seed", "--ticks", "--coverage-file", "--finish", "--end-command-at", "+trace"}) {
        EXPECT_NE(run.result.output.find(option), std::string::npos) << option;
    }
}

// What +trace costs on a long run, that a window is far smaller, and every exit status
// with what leads to it.
TEST(RegressUsage, HelpSaysWhatTheWaveformCostsAndEveryStatus) {
    const RegressRun run = runRegress({"--help"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    const std::string& help = run.result.output;
    for (const char* text :
         {"about 47 bytes per tick (2 million ticks make about 94 MB,", "a window is far smaller",
          "are checked before the run starts", "  0  every cycle matched and every output was",
          "  1  a mismatch;", "an output\n     that cannot be written", "  2  a usage error\n"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text << "\nin:\n" << help;
    }
}

// The figure in the help (measured on runs of 2 million ticks): a short traced run writes
// close to it.
TEST(RegressWaveform, SizeIsWhatTheHelpSays) {
    const RegressRun run = runRegress({"--ticks", "200000", "+trace"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    struct stat info;
    ASSERT_EQ(stat((run.dir + "/logs/vlt_dump.vcd").c_str(), &info), 0);
    const double bytesPerTick = static_cast<double>(info.st_size) / 200000;
    EXPECT_GT(bytesPerTick, 40.0);
    EXPECT_LT(bytesPerTick, 55.0);
    std::remove((run.dir + "/logs/vlt_dump.vcd").c_str());
}

//======================================================================
// The scoreboard against a model that goes wrong

class ScoreboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const char* argv[] = {"regress_test"};
        Verilated::commandArgs(1, argv);
        Verilated::randReset(0);
        Verilated::gotFinish(false);
        regression_ = new twe_regress::Regression{21};
        // Whole clock cycles: the run ends with a rising edge.
        ASSERT_FALSE(regression_->run(199999)) << "the model must pass before it is broken";
    }
    void TearDown() override {
        delete regression_;
        Verilated::gotFinish(false);  // the next test's model starts afresh
    }

    // Runs cycle by cycle until the reference sees the engine unlocked; a run that fails
    // or stops advancing ends the loop.
    void runUntilUnlocked() {
        while (regression_->engineLocked()) {
            const uint64_t before = regression_->ticks();
            ASSERT_FALSE(regression_->run(before + 2));
            ASSERT_GT(regression_->ticks(), before) << "the run no longer advances";
        }
    }

    twe_regress::Regression* regression_ = nullptr;
};

// A fault planted in the model's state, and where the scoreboard must catch it.
struct PlantedFault {
    const char* name;
    void (*plant)(VTWE& model);
    const char* caught;              // the start of what the failure says, after the request
    const char* orCaught = nullptr;  // or this, where the ports may show it first
};

class ScoreboardCatches : public ScoreboardTest,
                          public ::testing::WithParamInterface<PlantedFault> {};

void PrintTo(const PlantedFault& fault, std::ostream* out) { *out << fault.name; }

// A value the ports do not show yet is caught in the cycle it goes wrong: the cache's
// entries and head, the stack controller and the stack are compared every cycle.
TEST_P(ScoreboardCatches, TheCycleTheStateGoesWrong) {
    const PlantedFault& fault = GetParam();
    runUntilUnlocked();
    const uint64_t planted = regression_->ticks();
    fault.plant(regression_->model());
    const auto failure = regression_->run(planted + 200);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->tick, planted + 1) << failure->describe();
    EXPECT_FALSE(failure->endedEarly);
    const std::string text = failure->describe();
    EXPECT_EQ(text.rfind("mismatch at tick " + std::to_string(planted + 1) + ": ", 0), 0U) << text;
    const bool named =
        text.find(std::string{": "} + fault.caught) != std::string::npos
        || (fault.orCaught && text.find(std::string{": "} + fault.orCaught) != std::string::npos);
    EXPECT_TRUE(named) << text;
    EXPECT_NE(text.find(" (inputs: res_n="), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScoreboardCatches,
    ::testing::Values(
        PlantedFault{"CacheEntryBaseBit", [](VTWE& m) { m.TWE.VA48_CAM.MEMORY[5][0] ^= 0x10; },
                     "TWE.VA48_CAM.MEMORY[5]: expected tag 0x"},
        PlantedFault{"CacheEntryTagBit", [](VTWE& m) { m.TWE.VA48_CAM.MEMORY[11][2] ^= 0x80; },
                     "TWE.VA48_CAM.MEMORY[11]: expected tag 0x"},
        PlantedFault{"CacheHead",
                     [](VTWE& m) { m.TWE.VA48_CAM.HEAD = (m.TWE.VA48_CAM.HEAD + 1) & 0xF; },
                     "TWE.VA48_CAM.HEAD: expected 0x"},
        // In a walk the locked engine drops its read at once; idle, only its state shows.
        PlantedFault{"EngineLocksItself", [](VTWE& m) { m.TWE.STATE = 7; },
                     "TWE.STATE: expected 0x", "expected locked=0"},
        PlantedFault{"StackControllerState", [](VTWE& m) { m.TWE.RAS16X48_K32.STATE ^= 1; },
                     "TWE.RAS16X48_K32.STATE: expected 0x"},
        PlantedFault{"StackHead", [](VTWE& m) { m.TWE.RAS16X48_K32.RAS_STACK.HEAD = 3; },
                     "TWE.RAS16X48_K32.RAS_STACK.HEAD: expected 0x0, got 0x3"}),
    [](const auto& info) { return std::string{info.param.name}; });

// A run that ends with a falling edge checks that cycle too.
TEST_F(ScoreboardTest, ARunEndingOnAFallingEdgeChecksItsCycle) {
    const uint64_t planted = regression_->ticks();
    ASSERT_EQ(planted % 2, 1U) << "a run of whole cycles ends with a rising edge";
    regression_->model().TWE.VA48_CAM.HEAD ^= 1;
    const auto failure = regression_->run(planted + 1);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->tick, planted + 1) << failure->describe();
}

// Runs of one tick each take falling and rising edges in turn, as one long run does.
TEST_F(ScoreboardTest, ARunGoesOnWhereTheLastEnded) {
    const uint64_t start = regression_->ticks();
    for (uint64_t tick = start + 1; tick <= start + 4000; ++tick) {
        const auto failure = regression_->run(tick);
        ASSERT_FALSE(failure) << failure->describe();
        ASSERT_EQ(regression_->ticks(), tick);
    }
}

// A simulation that ends before its ticks fails, naming where it stopped; the loop of a
// test that drives the model ends with it.
TEST_F(ScoreboardTest, ASimulationThatEndsEarlyFails) {
    regression_->driveEndCommandFrom(regression_->ticks() + 10);
    const auto failure = regression_->run(400000);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->endedEarly);
    EXPECT_LT(regression_->ticks(), 400000U);
    EXPECT_EQ(failure->describe(), "ended early at tick " + std::to_string(regression_->ticks())
                                       + ": the simulation finished before tick 400000, which "
                                         "this run did not ask for");
    EXPECT_FALSE(regression_->run(regression_->ticks() + 2) == std::nullopt)
        << "a finished simulation does not pass later";
}

}  // namespace
