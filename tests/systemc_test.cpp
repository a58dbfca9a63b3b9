// The SystemC module as a platform runs it: twe_sim's fixed scenario driven through
// signals by processes on an sc_clock gives twe_sim's whole output, coverage file and
// waveform.

// The runtime's headers come before SystemC's (see systemc/model_time.cpp).
#include "VTWE.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <systemc>

#include "child_process.h"
#include "twe_module.h"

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

//======================================================================
// The module at its signals

using namespace sc_core;

// Signals for every port, a 10 ns clock from 5 ns on, and a driver thread running `script`.
class Bench : public sc_module {
public:
    SC_HAS_PROCESS(Bench);
    sc_clock clk{"clk", sc_time{10, SC_NS}, 0.5, sc_time{5, SC_NS}, true};
    sc_signal<bool> res_n{"res_n", true}, lock{"lock"}, unlock{"unlock"};
    sc_signal<uint32_t> key{"key"}, mode{"mode"};
    sc_signal<uint64_t> virt_addr_in{"virt_addr_in"}, pte_root_addr{"pte_root_addr"};
    sc_signal<bool> virt_addr_in_vld{"virt_addr_in_vld"};
    sc_signal<uint64_t> data_from_memory{"data_from_memory"};
    sc_signal<bool> data_from_memory_vld{"data_from_memory_vld"};
    sc_signal<bool> locked{"locked"}, phys_addr_out_vld{"phys_addr_out_vld"};
    sc_signal<bool> data_to_memory_vld{"data_to_memory_vld"}, twe_active{"twe_active"};
    sc_signal<uint64_t> phys_addr_out{"phys_addr_out"}, data_to_memory{"data_to_memory"};
    twe_sc::TweModule twe{"TOP"};
    std::function<void(Bench&)> script;

    explicit Bench(const sc_module_name& name)
        : sc_module{name} {
        twe.clk(clk);
        twe.res_n(res_n);
        twe.lock(lock);
        twe.unlock(unlock);
        twe.key(key);
        twe.virt_addr_in(virt_addr_in);
        twe.virt_addr_in_vld(virt_addr_in_vld);
        twe.data_from_memory(data_from_memory);
        twe.data_from_memory_vld(data_from_memory_vld);
        twe.mode(mode);
        twe.pte_root_addr(pte_root_addr);
        twe.locked(locked);
        twe.phys_addr_out(phys_addr_out);
        twe.phys_addr_out_vld(phys_addr_out_vld);
        twe.data_to_memory(data_to_memory);
        twe.data_to_memory_vld(data_to_memory_vld);
        twe.twe_active(twe_active);
        SC_THREAD(run);
    }

    void fallingEdge() { wait(clk.negedge_event()); }

    // Two cycles of reset, then unlock with `unlockKey` for one cycle.
    void resetAndUnlock(uint32_t unlockKey) {
        fallingEdge();
        res_n = false;
        fallingEdge();
        fallingEdge();
        res_n = true;
        unlock = true;
        key = unlockKey;
        fallingEdge();
        unlock = false;
        key = 0;
        fallingEdge();
    }

private:
    void run() {
        script(*this);
        sc_stop();
    }
};

// Elaborates and simulates in a child; a failed expectation there fails the child.
twe_test::ChildResult inSystemC(const std::function<void(Bench&)>& script) {
    setenv("SC_COPYRIGHT_MESSAGE", "DISABLE", 1);
    return twe_test::runInChild([&] {
        sc_report_handler::set_actions("/OSCI/SystemC", SC_INFO, SC_DO_NOTHING);
        Bench bench{"bench"};
        bench.script = script;
        sc_start();
        if (::testing::Test::HasFailure()) _exit(1);
    });
}

// A request raised between clock edges shows at once on twe_active (the idle engine's
// combinational output), while the engine's state waits for the next rising edge.
TEST(SystemCModule, EvaluatesAnInputChangeBetweenEdges) {
    const auto result = inSystemC([](Bench& b) {
        b.resetAndUnlock(0x6D29);
        EXPECT_FALSE(b.locked.read());
        wait(sc_time{2, SC_NS});  // between the falling and the rising edge
        b.pte_root_addr = 0xfffffffff000;
        b.virt_addr_in = 0x123456789aff;
        b.virt_addr_in_vld = true;
        wait(sc_time{1, SC_NS});
        EXPECT_TRUE(b.twe_active.read());
        EXPECT_FALSE(b.data_to_memory_vld.read());  // still idle: no read yet
        b.fallingEdge();                            // after the rising edge: reading level 0
        EXPECT_TRUE(b.data_to_memory_vld.read());
        EXPECT_EQ(b.data_to_memory.read(), 0xfffffffff024U);
    });
    EXPECT_TRUE(result.exited(0)) << result.output;
}

// Bits above a port's width never reach the model: a key with bit 16 set unlocks, and a
// mode of 7 is mode 3 (the model would stop the run on an over-wide mode).
TEST(SystemCModule, ClearsBitsAboveThePortWidths) {
    const auto result = inSystemC([](Bench& b) {
        b.mode = 7;
        b.resetAndUnlock(0x16D29);
        EXPECT_FALSE(b.locked.read());
        EXPECT_EQ(b.twe.model().mode, 3);
    });
    EXPECT_TRUE(result.exited(0)) << result.output;
}

}  // namespace

// The SystemC library's main() calls sc_main(); this program has GoogleTest's main instead,
// and starts the kernel in each test's child.
int sc_main(int, char*[]) { return 1; }
