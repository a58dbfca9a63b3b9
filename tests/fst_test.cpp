// The waveform through the runtime's FST writer: the model declares and samples the same
// names, codes and values for it as for the VCD writer. GTKWave's fst2vcd turns the FST
// file back into VCD, which is compared with the VCD writer's file of the same run.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "VTWE.h"
#include "child_process.h"
#include "random_traffic.h"
#include "regression.h"
#include "vcd_file.h"
#include "verilated.h"
#include "verilated_cov.h"
#include "verilated_fst_c.h"
#include "verilated_vcd_c.h"

namespace {
uint64_t g_time = 0;
}  // namespace

double sc_time_stamp() { return static_cast<double>(g_time); }

namespace {

using twe_test::VcdFile;

constexpr uint64_t kTicks = 3000;

// Drives a model under all-zero power-up values with the regression's traffic of seed 5,
// writing every tick's sample through `writer`.
template <class Writer>
void runTraced(const std::string& path) {
    static const char* argv[] = {"fst_test"};
    Verilated::commandArgs(1, argv);
    Verilated::traceEverOn(true);
    Verilated::randReset(0);
    g_time = 0;
    auto model = std::make_unique<VTWE>("TOP");
    twe_regress::applyInputs(*model, twe_regress::PortInputs{});
    model->clk = 0;
    model->eval_step();
    Writer writer;
    model->trace(&writer, 0, 0);
    writer.open(path.c_str());
    twe_regress::RandomTraffic traffic{5};
    for (; g_time < kTicks; ++g_time) {
        model->clk = !model->clk;
        if (!model->clk)
            twe_regress::applyInputs(*model, traffic.next(twe_regress::readOutputs(*model)));
        model->eval_step();
        writer.dump(g_time);
    }
    writer.close();
    model.reset();
    VerilatedCov::clear();  // the database holds the deleted model's counters
}

class FstWaveform : public ::testing::Test {
protected:
    void SetUp() override { dir_ = twe_test::makeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_;
};

// Every name of the VCD file is in the FST file, with the same width and, at every time
// stamp of the run, the same value.
TEST_F(FstWaveform, HoldsTheValuesOfTheVcdFile) {
    runTraced<VerilatedVcdC>(dir_ + "/run.vcd");
    runTraced<VerilatedFstC>(dir_ + "/run.fst");
    const twe_test::ChildResult converted =
        twe_test::runProgram("/bin/sh", {"-c", "fst2vcd -f run.fst -o converted.vcd"}, dir_);
    ASSERT_TRUE(converted.exited(0)) << converted.output;

    const VcdFile vcd{twe_test::readFile(dir_ + "/run.vcd")};
    const VcdFile fst{twe_test::readFile(dir_ + "/converted.vcd")};
    ASSERT_EQ(vcd.vars().size(), fst.vars().size());
    ASSERT_EQ(vcd.times().back(), kTicks - 1);
    for (const twe_test::VcdVar& var : vcd.vars()) {
        const twe_test::VcdVar& fstVar = fst.var(var.path());
        ASSERT_EQ(fstVar.width, var.width) << var.path();
        for (const uint64_t time : vcd.times()) {
            ASSERT_EQ(fst.bitsAt(fstVar.code, time), vcd.bitsAt(var.code, time))
                << var.path() << " at " << time;
        }
    }
}

}  // namespace
