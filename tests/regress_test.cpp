// The constrained-random regression: a short run of a few seeds, reproducibility, its
// command line, and that the scoreboard catches a model that goes wrong.

#include <gtest/gtest.h>

#include <map>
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

//======================================================================
// Command line

struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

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
        BadArguments{"TooLarge",
                     {"--ticks", "99999999999999999999999"},
                     "--ticks value is too large: 99999999999999999999999"},
        BadArguments{"EmptyCoveragePath", {"--coverage-file", ""}, "--coverage-file needs a path"}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(RegressUsage, HelpDescribesEveryOption) {
    const RegressRun run = runRegress({"--help"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    for (const char* option : {"--seed", "--ticks", "--coverage-file", "--finish", "+trace"}) {
        EXPECT_NE(run.result.output.find(option), std::string::npos) << option;
    }
}

//======================================================================
// The scoreboard against a model that goes wrong

class ScoreboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const char* argv[] = {"regress_test"};
        Verilated::commandArgs(1, argv);
        Verilated::randReset(0);
        regression_ = new twe_regress::Regression{21};
        ASSERT_FALSE(regression_->run(200000)) << "the model must pass before it is broken";
    }
    void TearDown() override { delete regression_; }

    twe_regress::Regression* regression_ = nullptr;
};

// A cached translation whose page base goes bad is caught at its next hit.
TEST_F(ScoreboardTest, CatchesACorruptedCacheEntry) {
    auto& cam = regression_->model().TWE.VA48_CAM;
    for (auto& entry : cam.MEMORY) entry[0] ^= 0x10;  // page base bit 4 of every entry
    const auto mismatch = regression_->run(400000);
    ASSERT_TRUE(mismatch);
    EXPECT_GT(mismatch->tick, 200000U);
    const std::string text = mismatch->describe();
    EXPECT_NE(text.find("mismatch at tick " + std::to_string(mismatch->tick)), std::string::npos);
    EXPECT_NE(text.find("request va=0x"), std::string::npos) << text;
    EXPECT_NE(text.find("expected locked=0 phys_addr_out_vld=1 phys_addr_out=0x"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(", got "), std::string::npos) << text;
}

// An engine that drops out of its state machine is caught at once.
TEST_F(ScoreboardTest, CatchesAnEngineThatLocksItself) {
    while (regression_->engineLocked()) ASSERT_FALSE(regression_->run(regression_->ticks() + 2));
    regression_->model().TWE.STATE = 7;  // locked, without a lock command
    const auto mismatch = regression_->run(400000);
    ASSERT_TRUE(mismatch);
    EXPECT_LE(mismatch->tick, regression_->ticks());
    EXPECT_NE(mismatch->what.find("got locked=1"), std::string::npos) << mismatch->what;
}

}  // namespace
