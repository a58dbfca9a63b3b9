// The SystemC module as a platform runs it: twe_sim's fixed scenario driven through
// signals by processes on an sc_clock gives twe_sim's whole output, coverage file and
// waveform.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

const std::string kGolden = TWE_GOLDEN_DIR;

twe_test::DirectoryRun runScenario(const std::vector<std::string>& args) {
    setenv("SC_COPYRIGHT_MESSAGE", "DISABLE", 1);  // SystemC's banner is no part of the log
    return twe_test::runInFreshDirectory(TWE_SC_SCENARIO_PATH, args);
}

class SystemCScenario : public ::testing::TestWithParam<int> {};

TEST_P(SystemCScenario, PrintsTweSimsLogAndCoverage) {
    const std::string policy = std::to_string(GetParam());
    const twe_test::DirectoryRun run = runScenario({"+verilator+rand+reset+" + policy});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    EXPECT_EQ(run.result.output, twe_test::readFile(kGolden + "/scenario.stdout"));
    EXPECT_EQ(run.file("logs/coverage.dat"),
              twe_test::readFile(kGolden + "/coverage_reset" + policy + ".dat"));
}

INSTANTIATE_TEST_SUITE_P(ResetPolicy, SystemCScenario, ::testing::Values(0, 1));

// The waveform's time stamps are SystemC's picoseconds, which the 2 ps clock makes
// twe_sim's ticks.
TEST(SystemCScenarioTrace, WritesTweSimsWaveformAndMessages) {
    const std::vector<std::string> args{"+verilator+rand+reset+0", "+trace"};
    const twe_test::DirectoryRun systemc = runScenario(args);
    const twe_test::DirectoryRun sim = twe_test::runInFreshDirectory(TWE_SIM_PATH, args);
    ASSERT_TRUE(systemc.result.exited(0)) << systemc.result.output;
    ASSERT_TRUE(sim.result.exited(0)) << sim.result.output;
    EXPECT_EQ(systemc.result.output, sim.result.output);
    EXPECT_EQ(systemc.file("logs/vlt_dump.vcd"),
              twe_test::readFile(kGolden + "/scenario_reset0.vcd"));
}

}  // namespace
