// The waveform: what `twe_sim +trace` writes to logs/vlt_dump.vcd, how the model's change
// samples are gated, and what a file that cannot be opened or written does to the run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "child_process.h"
#include "model_ports.h"
#include "vcd_file.h"
#include "verilated.h"
#include "verilated_vcd_c.h"

namespace {
uint64_t g_time = 0;
}  // namespace

// Time stamps of the samples that the tests below write through the model.
double sc_time_stamp() { return static_cast<double>(g_time); }

namespace {

using twe_test::ChildResult;
using twe_test::VcdFile;

const std::string kGolden = TWE_GOLDEN_DIR;

using TracedRun = twe_test::DirectoryRun;

TracedRun runTraced(std::vector<std::string> args) {
    args.push_back("+trace");
    return twe_test::runInFreshDirectory(TWE_SIM_PATH, args);
}

// One traced scenario run under reset policy 0, shared by the tests that read it.
class TracedScenario : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new TracedRun{runTraced({"+verilator+rand+reset+0"})};
        ASSERT_TRUE(run_->result.exited(0)) << run_->result.output;
        vcd_ = new VcdFile{run_->file("logs/vlt_dump.vcd")};
    }
    static void TearDownTestSuite() {
        delete vcd_;
        delete run_;
    }
    static const VcdFile& vcd() { return *vcd_; }
    static uint64_t at(const std::string& path, uint64_t tick) { return vcd_->valueAt(path, tick); }

    static TracedRun* run_;
    static VcdFile* vcd_;
};

TracedRun* TracedScenario::run_ = nullptr;
VcdFile* TracedScenario::vcd_ = nullptr;

TEST_F(TracedScenario, WritesTheReviewedWaveform) {
    EXPECT_EQ(run_->file("logs/vlt_dump.vcd"),
              twe_test::readFile(kGolden + "/scenario_reset0.vcd"));
}

TEST_F(TracedScenario, DeclaresEveryNameUnderItsInstanceScope) {
    EXPECT_EQ(vcd().timescale(), "1ps");
    std::set<std::string> scopes;
    std::set<std::string> codes;
    for (const auto& var : vcd().vars()) {
        scopes.insert(var.scope);
        codes.insert(var.code);
    }
    EXPECT_EQ(vcd().vars().size(), 190U);
    EXPECT_EQ(codes.size(), 122U);
    // The cache's initial-block loop variable sits in the scope of its named block.
    EXPECT_EQ(scopes, (std::set<std::string>{"TOP", "TOP.TWE", "TOP.TWE.VA48_CAM",
                                             "TOP.TWE.VA48_CAM.unnamedblk1", "TOP.TWE.RAS16X48_K32",
                                             "TOP.TWE.RAS16X48_K32.RAS_STACK"}));
    EXPECT_EQ(vcd().var("TOP.TWE.VA48_CAM.MEMORY[15]").width, 72);
    EXPECT_EQ(vcd().var("TOP.TWE.RAS16X48_K32.RAS_STACK.MEMORY[15]").width, 48);
    EXPECT_EQ(vcd().var("TOP.TWE.RAS16X48_K32.STATE").width, 1);
}

// A net seen under several names is one code, so every name shows the same value.
TEST_F(TracedScenario, NamesOfOneNetShareOneCode) {
    const std::vector<std::vector<std::string>> nets = {
        {"TOP.clk", "TOP.TWE.clk", "TOP.TWE.VA48_CAM.clk", "TOP.TWE.RAS16X48_K32.clk",
         "TOP.TWE.RAS16X48_K32.RAS_STACK_clk", "TOP.TWE.RAS16X48_K32.RAS_STACK.clk"},
        {"TOP.TWE.VA48_CAM_hit", "TOP.TWE.VA48_CAM.hit"},
        {"TOP.TWE.ras_locked_int", "TOP.TWE.RAS16X48_K32.locked"},
        {"TOP.TWE.RAS16X48_K32.RAS_STACK_empty", "TOP.TWE.RAS16X48_K32.RAS_STACK.empty"},
        {"TOP.TWE.ras_key_int", "TOP.TWE.RAS16X48_K32.key", "TOP.TWE.RAS16X48_K32.KEY"},
    };
    for (const auto& names : nets) {
        for (const std::string& name : names) {
            EXPECT_EQ(vcd().var(name).code, vcd().var(names.front()).code) << name;
        }
    }
}

// One sample per tick from 1 to the tick the design finished; the first is full.
TEST_F(TracedScenario, SamplesEveryTickFromTheFirstFull) {
    std::vector<uint64_t> ticks;
    for (uint64_t t = 1; t <= 201; ++t) ticks.push_back(t);
    // A tick at which nothing changed writes no time stamp; every tick here changes clk.
    EXPECT_EQ(vcd().times(), ticks);
    std::set<std::string> codes;
    for (const auto& var : vcd().vars()) codes.insert(var.code);
    const auto first = vcd().changesAt(1);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), codes);
}

// The waveform agrees with the log at the ticks that matter.
TEST_F(TracedScenario, AgreesWithTheLog) {
    struct Expected {
        uint64_t tick;
        const char* path;
        uint64_t value;
    } const expected[] = {
        // unlock: both state machines leave their locked state at the rising edge of tick 7,
        // while the stack controller's locked output waits for unlock to fall
        {6, "TOP.TWE.STATE", 7},
        {7, "TOP.TWE.STATE", 0},
        {7, "TOP.TWE.IS_LOCKED", 0},
        {7, "TOP.TWE.RAS16X48_K32.STATE", 0},
        {11, "TOP.TWE.RAS16X48_K32.locked", 1},
        {12, "TOP.TWE.RAS16X48_K32.locked", 0},
        // the first read of the walk
        {22, "TOP.TWE.STATE", 1},
        {22, "TOP.TWE.NEXT_STATE", 1},
        {22, "TOP.data_to_memory_vld", 1},
        {22, "TOP.data_to_memory", 0xfffffffff024},
        {22, "TOP.TWE.VA48_CAM_rd", 1},
        {22, "TOP.TWE.VA48_CAM_hit", 0},
        // the fill: result out, cache written at the closing edge
        {116, "TOP.TWE.STATE", 5},
        {116, "TOP.phys_addr_out_vld", 1},
        {116, "TOP.phys_addr_out", 0x333333333aff},
        {116, "TOP.TWE.VA48_CAM_wr", 1},
        {117, "TOP.TWE.VA48_CAM.HEAD", 1},
        // the hit, answered in the first lookup cycle
        {152, "TOP.TWE.STATE", 1},
        {152, "TOP.TWE.NEXT_STATE", 6},
        {152, "TOP.TWE.VA48_CAM_hit", 1},
        {152, "TOP.TWE.IS_TLB_HIT", 1},
        {152, "TOP.TWE.VA48_CAM.compare", 0x0001},
        {152, "TOP.phys_addr_out", 0x333333333a00},
        // the end: reset and lock, and both controllers locked again
        {200, "TOP.res_n", 0},
        {201, "TOP.TWE.STATE", 7},
        {201, "TOP.locked", 1},
        {201, "TOP.TWE.RAS16X48_K32.STATE", 1},
        {201, "TOP.TWE.VA48_CAM.HEAD", 0},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(at(e.path, e.tick), e.value) << e.path << " at " << e.tick;
    }
    // The fill wrote tag virt_addr_in[47:12] and the level-3 entry's page base.
    EXPECT_EQ(vcd().bitsAt(vcd().var("TOP.TWE.VA48_CAM.MEMORY[0]").code, 117),
              "000100100011010001010110011110001001"    // 0x123456789
              "001100110011001100110011001100110011");  // 0x333333333
    EXPECT_EQ(vcd().bitsAt(vcd().var("TOP.TWE.VA48_CAM.MEMORY[0]").code, 116),
              std::string(72, '0'));
}

//======================================================================
// Change samples at the model's members

// A model tracing into a file of its own, with hand-made samples.
class ChangeSampleGating : public ::testing::Test {
protected:
    void SetUp() override {
        static const char* argv[] = {"trace_test"};
        Verilated::commandArgs(1, argv);
        Verilated::traceEverOn(true);
        Verilated::randReset(0);
        path_ = twe_test::makeTempDir() + "/gating.vcd";
        model_ = new VTWE{"TOP"};
        model_->eval_step();
        writer_ = new VerilatedVcdC;
        model_->trace(writer_, 0, 0);
        writer_->open(path_.c_str());
        writer_->dump(uint64_t{1});  // the full sample
    }
    void TearDown() override {
        delete writer_;
        delete model_;
    }
    std::string bitsAt(const std::string& path, uint64_t time) {
        writer_->flush();
        const VcdFile vcd{twe_test::readFile(path_)};
        return vcd.bitsAt(vcd.var(path).code, time);
    }

    std::string path_;
    VTWE* model_ = nullptr;
    VerilatedVcdC* writer_ = nullptr;
};

// Without evaluation since the last sample nothing is written, and a group whose flag is
// clear is skipped; the ports are compared in every sample.
TEST_F(ChangeSampleGating, GroupsAreWrittenOnlyWhenFlagged) {
    model_->TWE.STATE = 3;       // a rising-edge register, and IS_LOCKED decoded from it
    model_->TWE.NEXT_STATE = 4;  // a combinational net
    model_->key = 0x1234;        // a port
    model_->syms->activity = false;
    writer_->dump(uint64_t{2});
    EXPECT_EQ(bitsAt("TOP.TWE.STATE", 2), "111");
    EXPECT_EQ(bitsAt("TOP.key", 2), "0000000000000000");

    model_->syms->activity = true;
    model_->trace_activity[1] = 1;
    writer_->dump(uint64_t{3});
    EXPECT_EQ(bitsAt("TOP.TWE.STATE", 3), "111");  // group 2 not flagged
    EXPECT_EQ(bitsAt("TOP.TWE.NEXT_STATE", 3), "100");
    EXPECT_EQ(bitsAt("TOP.key", 3), "0001001000110100");
    EXPECT_EQ(model_->syms->activity, false);  // the clean-up clears every flag
    EXPECT_EQ(model_->trace_activity[1], 0);

    model_->syms->activity = true;
    model_->trace_activity[2] = 1;
    writer_->dump(uint64_t{4});
    EXPECT_EQ(bitsAt("TOP.TWE.STATE", 4), "011");
    EXPECT_EQ(bitsAt("TOP.TWE.IS_LOCKED", 4), "0");
}

//======================================================================
// The writer's lifetime and its failures

// Without +trace no writer is created, and the run leaves no waveform file.
TEST(WaveformFile, NotWrittenWithoutTrace) {
    const std::string dir = twe_test::makeTempDir();
    const ChildResult result = twe_test::runProgram(TWE_SIM_PATH, {}, dir);
    ASSERT_TRUE(result.exited(0)) << result.output;
    EXPECT_FALSE(twe_test::pathExists(dir + "/logs/vlt_dump.vcd"));

    static const char* argv[] = {"trace_test"};
    Verilated::commandArgs(1, argv);
    VTWE model{"TOP"};
    for (int tick = 1; tick <= 4; ++tick) {
        twe_tools::evalNextHalfCycle(model);
    }
    EXPECT_FALSE(model.syms->dumping);
    const VerilatedLockGuard lock{model.syms->dumper_mutex};
    EXPECT_EQ(model.syms->dumper, nullptr);
}

// In a child process: a model asked for +trace, with logs/ in `dir`, and with tracing
// enabled before the first evaluation or not.
VTWE* newTracedModelIn(const std::string& dir, bool traceEverOn) {
    if (chdir(dir.c_str()) != 0) std::abort();
    static const char* argv[] = {"trace_test", "+trace"};
    Verilated::commandArgs(2, argv);
    Verilated::calcUnusedSigs(traceEverOn);
    Verilated::mkdir("logs");
    return new VTWE{"TOP"};
}

// Destroying the model closes the file, whether or not final() was called.
TEST(WaveformFile, DestroyingTheModelClosesIt) {
    const std::string dir = twe_test::makeTempDir();
    const ChildResult result = twe_test::runInChild([&] {
        VTWE* model = newTracedModelIn(dir, true);
        for (int tick = 1; tick <= 10; ++tick) {
            g_time = tick;
            twe_tools::evalNextHalfCycle(*model);
        }
        delete model;
    });
    ASSERT_TRUE(result.exited(0)) << result.output;
    const VcdFile vcd{twe_test::readFile(dir + "/logs/vlt_dump.vcd")};
    EXPECT_EQ(vcd.times().size(), 10U);
    EXPECT_EQ(vcd.valueAt("TOP.clk", 10), 0U);
}

TEST(WaveformFile, TracingWithoutTraceEverOnIsFatal) {
    const std::string dir = twe_test::makeTempDir();
    const ChildResult result = twe_test::runInChild([&] {
        VTWE* model = newTracedModelIn(dir, false);  // traceEverOn never called
        model->eval_step();
    });
    EXPECT_TRUE(result.aborted()) << result.output;
    const std::string error = "%Error: VTWE__Trace__Slow.cpp:38: Turning on wave traces requires "
                              "Verilated::traceEverOn(true) call before time 0.\nAborting...\n";
    ASSERT_GE(result.output.size(), error.size());
    EXPECT_EQ(result.output.substr(result.output.size() - error.size()), error);
}

// A waveform file the model cannot open stops the run at once with the runtime's fatal
// error. (twe_sim and twe_regress check the path before they start, output_test.cpp.)
TEST(WaveformFile, AFileThatCannotBeOpenedStopsTheRun) {
    const std::string dir = twe_test::makeTempDir();
    std::filesystem::create_directories(dir + "/logs/vlt_dump.vcd");
    const ChildResult result = twe_test::runInChild([&] {
        VTWE* model = newTracedModelIn(dir, true);
        model->eval_step();
    });
    EXPECT_TRUE(result.aborted()) << result.output;
    EXPECT_NE(result.output.find("%Error: VTWE__Trace__Slow.cpp:"), std::string::npos)
        << result.output;
    const std::string tail =
        ": Cannot open waveform file 'logs/vlt_dump.vcd': Is a directory\nAborting...\n";
    ASSERT_GE(result.output.size(), tail.size());
    EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
}

// A run directory whose logs/vlt_dump.vcd is /dev/full: every write of the waveform fails
// with ENOSPC, as on a full disk.
std::string directoryWithFullWaveform() {
    const std::string dir = twe_test::makeTempDir();
    std::filesystem::create_directories(dir + "/logs");
    if (symlink("/dev/full", (dir + "/logs/vlt_dump.vcd").c_str()) != 0) std::abort();
    return dir;
}

// Steps the model until the run is finished or `lastTick` is reached; returns the tick.
uint64_t stepUntilFinished(VTWE* model, uint64_t lastTick) {
    uint64_t tick = 0;
    while (!Verilated::gotFinish() && tick < lastTick) {
        g_time = ++tick;
        twe_tools::evalNextHalfCycle(*model);
    }
    return tick;
}

const char* const kLostWaveform =
    ": Cannot write waveform file 'logs/vlt_dump.vcd': No space left on device\n";

// A write that fails in the middle of a run ends the run: the error is reported once,
// the runtime's error and finish flags are set and the file is closed. Nothing hangs (the
// alarm would end a child that did).
TEST(WaveformFile, AFailedWriteEndsTheRunWithAnError) {
    const std::string dir = directoryWithFullWaveform();
    const ChildResult result = twe_test::runInChild([&] {
        alarm(60);
        VTWE* model = newTracedModelIn(dir, true);
        const uint64_t tick = stepUntilFinished(model, 1000000);
        std::printf("ended at tick %llu: error %d, dumping %d\n",
                    static_cast<unsigned long long>(tick), Verilated::gotError(),
                    model->syms->dumping);
        model->closeTrace();
        delete model;
    });
    ASSERT_TRUE(result.exited(0)) << "signal " << result.signal << "\n" << result.output;
    const size_t error = result.output.find(kLostWaveform);
    ASSERT_NE(error, std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(kLostWaveform, error + 1), std::string::npos) << result.output;
    const size_t ended = result.output.find("ended at tick ");
    ASSERT_GT(ended, error) << result.output;
    EXPECT_LT(std::stoull(result.output.substr(ended + 14)), 1000000U) << result.output;
    EXPECT_NE(result.output.find(": error 1, dumping 0\n", ended), std::string::npos)
        << result.output;
}

// Writes held back until the file is closed (a run shorter than the writer's buffer) are
// checked when it closes.
TEST(WaveformFile, AWriteLostWhenClosingIsReported) {
    const std::string dir = directoryWithFullWaveform();
    const ChildResult result = twe_test::runInChild([&] {
        alarm(60);
        VTWE* model = newTracedModelIn(dir, true);
        stepUntilFinished(model, 10);
        std::printf("before closing: error %d\n", Verilated::gotError());
        model->closeTrace();
        std::printf("after closing: error %d, finish %d\n", Verilated::gotError(),
                    Verilated::gotFinish());
        delete model;
    });
    ASSERT_TRUE(result.exited(0)) << "signal " << result.signal << "\n" << result.output;
    const std::string& out = result.output;
    const size_t before = out.find("before closing: error 0\n");
    const size_t error = out.find(std::string{"%Error: VTWE__Trace__Slow.cpp:"}, before);
    const size_t after = out.find("after closing: error 1, finish 1\n", error);
    EXPECT_NE(before, std::string::npos) << out;
    EXPECT_NE(error, std::string::npos) << out;
    EXPECT_NE(out.find(kLostWaveform, error), std::string::npos) << out;
    EXPECT_NE(after, std::string::npos) << out;
}

// The file opens in GTKWave's tools without a complaint.
TEST(WaveformFile, GtkwaveConverterReadsIt) {
    if (std::system("command -v vcd2fst >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "vcd2fst (Debian package gtkwave) is not installed";
    }
    const TracedRun run = runTraced({"+verilator+rand+reset+1"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    const ChildResult converted = twe_test::runProgram(
        "/bin/sh", {"-c", "vcd2fst logs/vlt_dump.vcd logs/vlt_dump.fst"}, run.dir);
    EXPECT_TRUE(converted.exited(0)) << converted.output;
    EXPECT_EQ(converted.output, "");
    EXPECT_TRUE(twe_test::pathExists(run.dir + "/logs/vlt_dump.fst"));
}

}  // namespace
