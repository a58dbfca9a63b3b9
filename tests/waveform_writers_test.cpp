// The waveform of a model driven by the regression's traffic in the test: the memories'
// elements as the model holds them after every step (a change sample visits only the
// elements written since the last one), and the runtime's FST writer, for which the
// model declares and samples the same names, codes and values as for the VCD writer
// (GTKWave's fst2vcd turns the FST file back into VCD for the comparison).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VTWE.h"
#include "child_process.h"
#include "model_ports.h"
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

constexpr uint64_t kTicks = 6000;

// Drives a model under all-zero power-up values with the regression's traffic of seed 5,
// writing every tick's sample through `writer`; `afterStep` sees the model after each.
template <class Writer>
void runTraced(const std::string& path, const std::function<void(const VTWE&)>& afterStep = {}) {
    static const char* argv[] = {"waveform_writers_test"};
    Verilated::commandArgs(1, argv);
    Verilated::traceEverOn(true);
    Verilated::randReset(0);
    g_time = 0;
    auto model = std::make_unique<VTWE>("TOP");
    twe_tools::setIdlePorts(*model);
    model->eval_step();
    Writer writer;
    model->trace(&writer, 0, 0);
    writer.open(path.c_str());
    twe_regress::RandomTraffic traffic{5};
    for (; g_time < kTicks; ++g_time) {
        const bool clk = !model->clk;
        if (!clk) twe_tools::applyInputs(*model, traffic.next(twe_tools::readOutputs(*model)));
        twe_tools::evalHalfCycle(*model, clk);
        writer.dump(g_time);
        if (afterStep) afterStep(*model);
    }
    writer.close();
    model.reset();
    VerilatedCov::clear();  // the database holds the deleted model's counters
}

// Binary digits of the low `width` bits of 32-bit words, most significant first.
std::string bits(const uint32_t* words, int width) {
    std::string text;
    for (int bit = width - 1; bit >= 0; --bit)
        text += (words[bit / 32] >> (bit % 32)) & 1 ? '1' : '0';
    return text;
}

class WaveformWriters : public ::testing::Test {
protected:
    void SetUp() override { dir_ = twe_test::makeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_;
};

// Every name of the VCD file is in the FST file, with the same width and, at every time
// stamp of the run, the same value.
TEST_F(WaveformWriters, FstHoldsTheValuesOfTheVcdFile) {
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

// Every element of both memories shows, at every time stamp, the value the model held
// after that step: the traffic fills the cache many times over and resets it.
TEST_F(WaveformWriters, MemoriesShowEveryWrite) {
    std::vector<std::vector<std::string>> expected;  // per tick: the cache's, then the stack's
    runTraced<VerilatedVcdC>(dir_ + "/run.vcd", [&](const VTWE& m) {
        std::vector<std::string> elements;
        for (const VlWide<3>& entry : m.TWE.VA48_CAM.MEMORY)
            elements.push_back(bits(entry.data(), 72));
        for (const QData entry : m.TWE.RAS16X48_K32.RAS_STACK.MEMORY) {
            const uint32_t words[] = {static_cast<uint32_t>(entry),
                                      static_cast<uint32_t>(entry >> 32)};
            elements.push_back(bits(words, 48));
        }
        expected.push_back(elements);
    });
    const VcdFile vcd{twe_test::readFile(dir_ + "/run.vcd")};
    std::vector<std::string> codes;
    for (int i = 0; i < 16; ++i) {
        codes.push_back(vcd.var("TOP.TWE.VA48_CAM.MEMORY[" + std::to_string(i) + "]").code);
    }
    for (int i = 0; i < 16; ++i) {
        codes.push_back(
            vcd.var("TOP.TWE.RAS16X48_K32.RAS_STACK.MEMORY[" + std::to_string(i) + "]").code);
    }
    int cacheChanges = 0;
    for (uint64_t time = 0; time < kTicks; ++time) {
        for (size_t i = 0; i < codes.size(); ++i) {
            ASSERT_EQ(vcd.bitsAt(codes[i], time), expected[time][i])
                << "element " << i << " at " << time;
        }
        cacheChanges += time > 0 && expected[time] != expected[time - 1];
    }
    EXPECT_GT(cacheChanges, 50) << "the traffic changed the memories too seldom to tell";
}

}  // namespace
