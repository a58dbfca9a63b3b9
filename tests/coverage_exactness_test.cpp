// Toggle sampling skips the places whose nets cannot have changed; the counts must not
// show it. A model that skips is run beside one that samples every place in every pass
// (VTWE::m_sampleEveryPass) on the regression's random traffic, and every counter must
// agree after every evaluation, that is whenever a testbench could write the coverage
// file. A file written in the middle of a run must equal the reference's at that tick.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "child_process.h"
#include "coverage_points.h"
#include "model_ports.h"
#include "random_traffic.h"
#include "regression.h"
#include "verilated.h"
#include "verilated_cov.h"

namespace twe_test {
namespace {

struct RunCase {
    const char* name;
    int resetPolicy;  // start-up values: 0 all zeros, 1 all ones
    uint64_t seed;    // of the traffic
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// A model driven by the regression's traffic one tick (half clock period) at a time, as
// twe_regress and twe_bench drive it: new inputs at each falling edge.
class DrivenModel {
public:
    DrivenModel(const RunCase& c, bool sampleEveryPass)
        : m_traffic{c.seed} {
        Verilated::gotFinish(false);
        Verilated::randReset(c.resetPolicy);
        static const char* noArgs[] = {"twe_coverage_exactness_tests"};
        Verilated::commandArgs(1, noArgs);
        m_modelp = std::make_unique<VTWE>("TOP");
        m_modelp->m_sampleEveryPass = sampleEveryPass;
        twe_tools::setIdlePorts(*m_modelp);
    }

    void tick() {
        VTWE& m = *m_modelp;
        if (m.clk) twe_tools::applyInputs(m, m_traffic.next(twe_tools::readOutputs(m)));
        twe_tools::evalNextHalfCycle(m);
    }

    const uint32_t* counts() const { return m_modelp->syms->coverage_counts; }

private:
    twe_regress::RandomTraffic m_traffic;
    std::unique_ptr<VTWE> m_modelp;
};

// The first counter two models disagree on, or -1.
int firstDifference(const uint32_t* countsp, const uint32_t* referencep) {
    for (size_t i = 0; i < twe::kCounterCount; ++i) {
        if (countsp[i] != referencep[i]) return static_cast<int>(i);
    }
    return -1;
}

class CoverageExactnessTest : public ::testing::TestWithParam<RunCase> {
protected:
    void TearDown() override {
        // The coverage database holds pointers to the deleted models' counters.
        VerilatedCov::clear();
        Verilated::gotFinish(false);
    }

    static constexpr uint64_t kTicks = 100000;
};

TEST_P(CoverageExactnessTest, EveryCounterMatchesAfterEveryEvaluation) {
    DrivenModel reference{GetParam(), true};
    DrivenModel skipping{GetParam(), false};
    for (uint64_t tick = 1; tick <= kTicks; ++tick) {
        reference.tick();
        skipping.tick();
        const int counter = firstDifference(skipping.counts(), reference.counts());
        ASSERT_EQ(counter, -1) << "tick " << tick << ": counter " << counter << " is "
                               << skipping.counts()[counter] << ", the reference's "
                               << reference.counts()[counter];
    }
}

// The file a testbench writes at a tick in the middle of a run, after a rising and after
// a falling edge, is the one the reference writes at that tick.
TEST_P(CoverageExactnessTest, FileWrittenInTheMiddleOfARunIsExact) {
    const std::string dir = makeTempDir();
    const auto writeAt = [&](bool sampleEveryPass, uint64_t tick, const std::string& path) {
        DrivenModel model{GetParam(), sampleEveryPass};
        for (uint64_t t = 1; t <= tick; ++t) model.tick();
        VerilatedCov::write(path.c_str());
        if (!sampleEveryPass) {
            for (uint64_t t = 0; t < 1000; ++t) model.tick();  // the run goes on
        }
    };
    for (const uint64_t tick : {kTicks / 2 + 1, kTicks / 2 + 2}) {
        const std::string skipped = dir + "/skipping" + std::to_string(tick) + ".dat";
        const std::string full = dir + "/reference" + std::to_string(tick) + ".dat";
        writeAt(false, tick, skipped);
        VerilatedCov::clear();
        writeAt(true, tick, full);
        VerilatedCov::clear();
        const std::string written = readFile(skipped);
        EXPECT_EQ(written.size(), readFile(full).size()) << "tick " << tick;
        EXPECT_TRUE(written == readFile(full)) << "tick " << tick;
        EXPECT_NE(written.find("v_toggle"), std::string::npos) << "a whole coverage file";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CoverageExactnessTest,
                         ::testing::Values(RunCase{"Zeros_Seed1", 0, 1},
                                           RunCase{"Ones_Seed2", 1, 2},
                                           RunCase{"Zeros_Seed3", 0, 3}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             return std::string{info.param.name};
                         });

}  // namespace
}  // namespace twe_test
