// Fatal paths of the model, each run in a child process: inputs set wider than their
// port, and an evaluation that never settles.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <ostream>
#include <string>

#include "VTWE.h"
#include "child_process.h"
#include "model_ports.h"
#include "verilated.h"

//======================================================================
// A design that never settles
//
// This program links with the runtime's debug-message routine wrapped (-Wl,--wrap on its
// mangled name, VL_DBG_MSGF(const char*, ...)), so the model's debug messages come here
// first. When armed, the message of a chosen evaluation loop flips the change detector's
// copy of the cache hit, as a design whose hit toggled on every pass would.

namespace {
VTWE* g_model = nullptr;
const char* g_flipOnMessage = nullptr;
int g_flipsLeft = -1;  // negative: flip on every message
}  // namespace

extern "C" void __real__Z11VL_DBG_MSGFPKcz(const char* formatp, ...);

extern "C" void __wrap__Z11VL_DBG_MSGFPKcz(const char* formatp, ...) {
    if (g_model && g_flipOnMessage && g_flipsLeft != 0
        && std::strcmp(formatp, g_flipOnMessage) == 0) {
        g_model->VA48_CAM_hit_last = !g_model->VA48_CAM_hit_last;
        if (g_flipsLeft > 0) --g_flipsLeft;
    }
    // The model's messages carry no arguments.
    __real__Z11VL_DBG_MSGFPKcz("%s", formatp);
}

namespace {

using twe_test::ChildResult;

VTWE* newModel() {
    static const char* argv[] = {"fatal_test"};
    Verilated::commandArgs(1, argv);  // the initial blocks look for +trace
    Verilated::randReset(0);
    return new VTWE{"TOP"};
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size()
           && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

//======================================================================
// Over-wide inputs

struct OverWideInput {
    const char* port;
    void (*set)(VTWE&);
};

const OverWideInput kOverWideInputs[] = {
    {"clk", [](VTWE& m) { m.clk = 2; }},
    {"res_n", [](VTWE& m) { m.res_n = 2; }},
    {"lock", [](VTWE& m) { m.lock = 0x80; }},
    {"unlock", [](VTWE& m) { m.unlock = 3; }},
    {"virt_addr_in_vld", [](VTWE& m) { m.virt_addr_in_vld = 2; }},
    {"data_from_memory_vld", [](VTWE& m) { m.data_from_memory_vld = 2; }},
    {"mode", [](VTWE& m) { m.mode = 4; }},
};

void PrintTo(const OverWideInput& input, std::ostream* os) { *os << input.port; }

class OverWideInputTest : public ::testing::TestWithParam<OverWideInput> {};

// The check runs before anything is evaluated: nothing but the runtime's fatal error is
// printed, not even the initial blocks' start messages.
TEST_P(OverWideInputTest, StopsBeforeAnyEvaluation) {
    const OverWideInput input = GetParam();
    const ChildResult result = twe_test::runInChild([&] {
        VTWE* model = newModel();
        input.set(*model);
        model->eval_step();
    });
    EXPECT_TRUE(result.aborted()) << result.output;
    EXPECT_EQ(result.output, std::string{"%Error: unknown:0: Testbench C set input '"} + input.port
                                 + "' to value that overflows what the signal's width can fit\n"
                                   "Aborting...\n");
}

// The same check between steps, after the model has run.
TEST_P(OverWideInputTest, StopsAfterTheModelRan) {
    const OverWideInput input = GetParam();
    const ChildResult result = twe_test::runInChild([&] {
        VTWE* model = newModel();
        for (int i = 0; i < 4; ++i) {
            twe_tools::evalNextHalfCycle(*model);
        }
        std::printf("ran\n");
        input.set(*model);
        model->eval_step();
    });
    EXPECT_TRUE(result.aborted()) << result.output;
    EXPECT_TRUE(endsWith(result.output,
                         std::string{"ran\n%Error: unknown:0: Testbench C set input '"} + input.port
                             + "' to value that overflows what the "
                               "signal's width can fit\nAborting...\n"))
        << result.output;
}

INSTANTIATE_TEST_SUITE_P(CheckedPorts, OverWideInputTest, ::testing::ValuesIn(kOverWideInputs),
                         [](const auto& info) { return std::string{info.param.port}; });

// The wide data inputs carry no check: a stray high bit is the testbench's business.
TEST(OverWideInput, WideDataInputsAreNotChecked) {
    const ChildResult result = twe_test::runInChild([] {
        VTWE* model = newModel();
        model->key = 0xFFFF;
        model->virt_addr_in = ~0ULL;
        model->data_from_memory = ~0ULL;
        model->pte_root_addr = ~0ULL;
        model->eval_step();
        delete model;
    });
    EXPECT_TRUE(result.exited(0)) << result.output;
}

//======================================================================
// Non-convergence

const char* const kStillChanging = "        CHANGE: TWE.sv:105: TWE.VA48_CAM_hit\n";

// The fatal error ends the output, and the change check that names the still-changing
// net comes after the last pass and before the error.
void expectNonConvergence(const std::string& output, const std::string& lastPass,
                          const std::string& error) {
    EXPECT_TRUE(endsWith(output, error
                                     + "- See DIDNOTCONVERGE in the Verilator manual\n"
                                       "Aborting...\n"))
        << output;
    const size_t change = output.rfind(kStillChanging);
    ASSERT_NE(change, std::string::npos) << output;
    EXPECT_LT(output.rfind(lastPass), change);
    EXPECT_LT(change, output.rfind(error));
}

TEST(NonConvergence, ClockLoopStopsAfterTheHundredAndFirstPass) {
    const ChildResult result = twe_test::runInChild([] {
        g_model = newModel();
        g_model->eval_step();  // initial evaluation settles normally
        Verilated::debug(1);
        g_flipOnMessage = "+ Clock loop\n";
        g_model->clk = !g_model->clk;
        g_model->eval_step();
    });
    EXPECT_TRUE(result.aborted()) << result.output;
    EXPECT_EQ(countOf(result.output, "+ Clock loop\n"), 101);
    expectNonConvergence(result.output, "+ Clock loop\n",
                         "%Error: TWE.sv:13: Verilated model didn't converge\n");
}

TEST(NonConvergence, InitialSettleStopsAfterTheHundredAndFirstPass) {
    const ChildResult result = twe_test::runInChild([] {
        g_model = newModel();
        Verilated::debug(1);
        g_flipOnMessage = "+    VTWE::_eval_settle\n";
        g_model->eval_step();
    });
    EXPECT_TRUE(result.aborted()) << result.output;
    EXPECT_EQ(countOf(result.output, "+    VTWE::_eval_settle\n"), 101);
    EXPECT_EQ(countOf(result.output, "+ Clock loop\n"), 0);
    expectNonConvergence(result.output, "+    VTWE::_eval_settle\n",
                         "%Error: TWE.sv:13: Verilated model didn't DC converge\n");
}

// The limit is exact: a step may take 100 passes. Changes reported by the first 99
// change checks settle in pass 100; a change still reported by the 100th check is fatal.
TEST(NonConvergence, AStepMayTakeAHundredPasses) {
    struct Case {
        int changingChecks;
        bool fatal;
        int passes;
    } const cases[] = {{99, false, 100}, {100, true, 101}};
    for (const Case& c : cases) {
        const ChildResult result = twe_test::runInChild([&] {
            g_model = newModel();
            g_model->eval_step();
            Verilated::debug(1);
            g_flipOnMessage = "+ Clock loop\n";
            g_flipsLeft = c.changingChecks;
            g_model->clk = !g_model->clk;
            g_model->eval_step();
        });
        EXPECT_EQ(result.aborted(), c.fatal) << c.changingChecks << "\n" << result.output;
        EXPECT_EQ(result.exited(0), !c.fatal) << c.changingChecks;
        EXPECT_EQ(countOf(result.output, "+ Clock loop\n"), c.passes) << c.changingChecks;
    }
}

}  // namespace
