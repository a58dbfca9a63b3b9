// The simulator as users run it: the fixed scenario's whole output, its coverage file and
// the runtime's plus-arguments. Outputs that cannot be written are in output_test.cpp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "coverage_file.h"
#include "coverage_points.h"

namespace {

using twe_test::ChildResult;

const std::string kGolden = TWE_GOLDEN_DIR;

using SimRun = twe_test::DirectoryRun;

SimRun runSim(const std::vector<std::string>& args) {
    return twe_test::runInFreshDirectory(TWE_SIM_PATH, args);
}

using twe_test::linesOf;

//======================================================================
// The fixed scenario under a deterministic reset policy

class ScenarioRun : public ::testing::TestWithParam<int> {};

// The log reviewed against the schedule: start messages at tick 1, 100 lines for ticks 2
// to 200 (the walk reads 0xfffffffff024, 0x688, 0x111111111598, 0x222222222c48 and delivers
// 0x333333333aff at tick 116; the second request hits at tick 152 with 0x333333333a00), the
// design's end message and the runtime's finish line at tick 201.
TEST_P(ScenarioRun, PrintsTheReviewedLogAndCoverage) {
    const std::string policy = std::to_string(GetParam());
    const SimRun run = runSim({"+verilator+rand+reset+" + policy});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    EXPECT_EQ(run.result.output, twe_test::readFile(kGolden + "/scenario.stdout"));
    EXPECT_EQ(run.file("logs/coverage.dat"),
              twe_test::readFile(kGolden + "/coverage_reset" + policy + ".dat"));
}

INSTANTIATE_TEST_SUITE_P(ResetPolicy, ScenarioRun, ::testing::Values(0, 1));

// Counts the scenario fixes whatever the start-up values: every rising edge, reset at
// three of them, one cache write, one finish, and the two points no run can reach.
TEST(ScenarioCoverage, CountsTheScheduleDetermines) {
    const SimRun run = runSim({"+verilator+rand+reset+1"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    const auto records = twe_coverage::parseCoverage(run.file("logs/coverage.dat"));
    ASSERT_EQ(records.size(), 1276U);

    struct Expected {
        const char* hier;
        int line;
        int column;
        const char* comment;
        uint64_t count;
    } const expected[] = {
        {"TOP.TWE", 174, 1, "block", 100},  // rising edges, ticks 3 to 201
        {"TOP.TWE", 175, 3, "if", 97},
        {"TOP.TWE", 175, 4, "else", 3},         // reset at ticks 3, 5 and 201
        {"TOP.TWE", 181, 3, "if", 1},           // the end-of-simulation command
        {"TOP.TWE", 225, 2, "if", 2},           // two requests started
        {"TOP.TWE", 238, 2, "if", 2},           // the hit, in both passes that see it
        {"TOP.TWE", 339, 25, "block", 2},       // the fill step, ticks 115 and 116
        {"TOP.TWE.VA48_CAM", 397, 5, "if", 1},  // one translation written
        {"TOP.TWE.VA48_CAM", 423, 37, "block", 3},
        {"TOP.TWE.VA48_CAM", 424, 3, "block", 48},
        {"TOP.TWE.VA48_CAM", 416, 5, "if", 0},
        {"TOP.TWE.RAS16X48_K32", 114, 3, "if", 0},
        {"TOP.TWE.RAS16X48_K32", 114, 4, "else", 100},
        {"TOP.TWE.RAS16X48_K32", 93, 4, "else", 1},                // no +trace
        {"TOP.TWE.RAS16X48_K32.RAS_STACK", 241, 1, "block", 100},  // falling edges 2 to 200
        {"TOP.TWE.RAS16X48_K32.RAS_STACK", 242, 4, "else", 3},
        {"TOP.TWE.RAS16X48_K32.RAS_STACK", 228, 5, "block", 16},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(twe_coverage::pointCount(records, e.hier, e.line, e.column, e.comment), e.count)
            << e.hier << " " << e.line << ":" << e.column << " " << e.comment;
    }
}

// Every record carries the keys users filter on; linescov only where a point has lines.
TEST(ScenarioCoverage, RecordsCarryTheirKeys) {
    const SimRun run = runSim({"+verilator+rand+reset+0"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    int withLines = 0;
    int toggles = 0;
    for (const auto& record : twe_coverage::parseCoverage(run.file("logs/coverage.dat"))) {
        for (const char* key : {"f", "l", "n", "page", "o", "h"}) {
            EXPECT_FALSE(record.key(key).empty()) << "missing " << key;
        }
        const bool toggle = record.key("page").rfind("v_toggle/", 0) == 0;
        toggles += toggle;
        if (!record.key("S").empty()) {
            EXPECT_FALSE(toggle) << record.key("o");
            ++withLines;
        }
    }
    EXPECT_EQ(toggles, 1165);
    EXPECT_EQ(withLines, 77);
}

//======================================================================
// Toggle coverage of the scenario

// Counts of every toggle point by instance hier and comment, e.g. {"TOP.TWE", "key[3]"}.
std::map<std::pair<std::string, std::string>, uint64_t> toggleCounts(const std::string& text) {
    std::map<std::pair<std::string, std::string>, uint64_t> counts;
    for (const auto& record : twe_coverage::parseCoverage(text)) {
        if (record.key("page").rfind("v_toggle/", 0) == 0) {
            counts[{record.key("h"), record.key("o")}] = record.count;
        }
    }
    return counts;
}

std::pair<std::string, std::string> togglePoint(twe::Net net, unsigned bit) {
    const twe::ToggleNet& info = twe::kToggleNets[static_cast<size_t>(net)];
    const std::string name = info.ranged ? std::string{info.name} + "[" + std::to_string(bit) + "]"
                                         : std::string{info.name};
    return {std::string{"TOP"} + twe::info(info.instance).hier, name};
}

class ScenarioToggles : public ::testing::TestWithParam<int> {};

// Figures the rules fix, under all-zero (0) and all-one (1) power-up shadows.
TEST_P(ScenarioToggles, FollowTheSamplingRules) {
    const int policy = GetParam();
    const SimRun run = runSim({"+verilator+rand+reset+" + std::to_string(policy)});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    const auto counts = toggleCounts(run.file("logs/coverage.dat"));
    ASSERT_EQ(counts.size(), 1165U);
    const auto count = [&](twe::Net net, unsigned bit) { return counts.at(togglePoint(net, bit)); };

    // clk flips before each of the 201 steps; the first counts only against a 0 shadow.
    EXPECT_EQ(count(twe::Net::TWE_clk, 0), policy == 0 ? 201U : 200U);
    // res_n: 1 from the start, low at tick 2, high at 6, low at 200.
    EXPECT_EQ(count(twe::Net::TWE_res_n, 0), policy == 0 ? 4U : 3U);
    // pte_root_addr is 0 at the start and 0xfffffffff000 from tick 20.
    for (unsigned bit = 0; bit < 48; ++bit) {
        const uint64_t fromStart = policy == 0 ? 0 : 1;
        EXPECT_EQ(count(twe::Net::TWE_pte_root_addr, bit), fromStart + (bit >= 12 ? 1 : 0))
            << "pte_root_addr[" << bit << "]";
    }
    // The constants count once at most, against their power-up shadows.
    EXPECT_EQ(count(twe::Net::RAS_IS_KEY_MATCH, 0), policy == 0 ? 1U : 0U);
    // Bit 0 of the tied key is 0: only an all-one shadow differs from it.
    const uint64_t tied = policy == 0 ? 0 : 1;

    for (size_t n = 0; n < twe::kToggleNetCount; ++n) {
        const twe::Net net = static_cast<twe::Net>(n);
        const twe::ToggleNet& info = twe::kToggleNets[n];
        for (unsigned bit = 0; bit < info.width; ++bit) {
            switch (info.counter.share) {
            case twe::Share::Own:
                break;
            case twe::Share::Alias:
                EXPECT_EQ(count(net, bit), count(info.counter.parent, bit))
                    << info.name << "[" << bit << "] in " << togglePoint(net, bit).first;
                break;
            case twe::Share::Tied:
                EXPECT_EQ(count(net, bit), tied) << info.name << "[" << bit << "]";
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ResetPolicy, ScenarioToggles, ::testing::Values(0, 1));

//======================================================================
// The coverage file in the runtime's coverage tool

// verilator_coverage ranks the file, exports it as LCOV info, and merges two runs.
TEST(CoverageTool, ReadsRanksAndMergesRuns) {
    if (std::system("command -v verilator_coverage >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "verilator_coverage (Debian package verilator) is not installed";
    }
    const SimRun zeros = runSim({"+verilator+rand+reset+0"});
    const SimRun ones = runSim({"+verilator+rand+reset+1"});
    ASSERT_TRUE(zeros.result.exited(0) && ones.result.exited(0));
    const std::string a = zeros.dir + "/logs/coverage.dat";
    const std::string b = ones.dir + "/logs/coverage.dat";
    const std::string out = zeros.dir + "/merged";
    const auto tool = [&](const std::string& args) {
        return twe_test::runProgram("/bin/sh", {"-c", "verilator_coverage " + args}, zeros.dir);
    };

    const ChildResult rank = tool("--rank " + a + " " + b);
    EXPECT_TRUE(rank.exited(0)) << rank.output;
    EXPECT_EQ(rank.output.find("%Error"), std::string::npos) << rank.output;
    const ChildResult info = tool("--write-info " + out + ".info " + a);
    EXPECT_TRUE(info.exited(0)) << info.output;
    EXPECT_NE(twe_test::readFile(out + ".info").find("SF:TWE.sv"), std::string::npos);
    const ChildResult merge = tool("--write " + out + ".dat " + a + " " + b);
    ASSERT_TRUE(merge.exited(0)) << merge.output;

    // Every point of the merge counts what the two runs counted together.
    const auto tally = [](const std::string& file, std::map<std::string, uint64_t>& counts) {
        for (const auto& record : twe_coverage::parseCoverage(twe_test::readFile(file))) {
            counts[record.identity()] += record.count;
        }
    };
    std::map<std::string, uint64_t> expected;
    tally(a, expected);
    tally(b, expected);
    std::map<std::string, uint64_t> merged;
    tally(out + ".dat", merged);
    EXPECT_EQ(merged, expected);
}

//======================================================================
// Runtime plus-arguments

// Random start-up values must not leak into anything the design computes, and a seed
// reproduces a run exactly. The values a seed gives follow the model's reset order
// (each instance's members, then its toggle shadows), which decides the start-up toggle
// counts: the seeded coverage is a reviewed file too.
TEST(RandomReset, SeedReproducesTheRunAndTheLogIsUnchanged) {
    const SimRun first = runSim({"+verilator+seed+1234"});
    const SimRun second = runSim({"+verilator+seed+1234"});
    ASSERT_TRUE(first.result.exited(0)) << first.result.output;
    ASSERT_TRUE(second.result.exited(0)) << second.result.output;
    EXPECT_EQ(first.result.output, twe_test::readFile(kGolden + "/scenario.stdout"));
    EXPECT_EQ(first.file("logs/coverage.dat"), second.file("logs/coverage.dat"));
    EXPECT_EQ(first.file("logs/coverage.dat"),
              twe_test::readFile(kGolden + "/coverage_seed1234.dat"));
}

TEST(TraceArgument, AnnouncesTheWaveformFromBothInitialBlocks) {
    const SimRun run = runSim({"+verilator+rand+reset+0", "+trace"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    const std::string expectedStart = "[1] Tracing to logs/vlt_dump.vcd...\n\n"
                                      "[1] Model running...\n\n"
                                      "[1] Tracing to logs/vlt_dump.vcd...\n\n"
                                      "[1] Model running...\n\n";
    const std::string plain = twe_test::readFile(kGolden + "/scenario.stdout");
    const std::string plainStart = "[1] Model running...\n\n[1] Model running...\n\n";
    ASSERT_EQ(plain.compare(0, plainStart.size(), plainStart), 0);
    EXPECT_EQ(run.result.output, expectedStart + plain.substr(plainStart.size()));
    // Otherwise the run is the same: every count but the two trace branches of the initial
    // blocks (taken instead of their else branches) matches the run without +trace.
    const auto traced = twe_coverage::parseCoverage(run.file("logs/coverage.dat"));
    const auto plainCounts =
        twe_coverage::parseCoverage(twe_test::readFile(kGolden + "/coverage_reset0.dat"));
    ASSERT_EQ(traced.size(), plainCounts.size());
    for (size_t i = 0; i < traced.size(); ++i) {
        ASSERT_EQ(traced[i].keys, plainCounts[i].keys);
        const bool traceBranch = traced[i].key("l") == "93" || traced[i].key("l") == "162";
        const uint64_t expected = traceBranch && traced[i].key("page").rfind("v_branch/", 0) == 0
                                      ? (traced[i].key("o") == "if" ? 1 : 0)
                                      : plainCounts[i].count;
        EXPECT_EQ(traced[i].count, expected)
            << traced[i].key("h") << " " << traced[i].key("l") << " " << traced[i].key("o");
    }
}

// With a debug level every model function announces itself on entry; the first three
// steps show the schedule: initial blocks, settle, then a pass per step with the
// falling-edge logic at tick 2 and the rising-edge logic at tick 3.
TEST(DebugLevel, EveryFunctionAnnouncesItselfInScheduleOrder) {
    const SimRun run = runSim({"+verilator+rand+reset+0", "+verilator+debugi+1"});
    ASSERT_TRUE(run.result.exited(0)) << run.result.output;
    std::vector<std::string> messages;
    for (const std::string& line : linesOf(run.result.output)) {
        if (line.rfind("-V{", 0) != 0) continue;
        messages.push_back(line.substr(line.find('}') + 1));
    }
    std::vector<std::string> expected = {
        "- Verilated::debug is on. Message prefix indicates {<thread>,<sequence_number>}.",
        "+    VTWE::_configure_coverage",
        "+    VTWE::_ctor_var_reset",
        "+++++TOP Evaluate VTWE::eval",
        "+    VTWE::_eval_debug_assertions",
        "+    VTWE::_eval_initial",
        "+    VTWE::_initial__TOP__5",
        "+    VTWE::_eval_settle",
        "+    VTWE::_settle__TOP__1",
        "+    VTWE::_settle__TOP__7"};
    const auto pass = [&expected](const char* clockedLogic) {
        expected.push_back("+    VTWE::_eval");
        expected.push_back("+    VTWE::_combo__TOP__2");
        if (clockedLogic) expected.push_back(clockedLogic);
        expected.push_back("+    VTWE::_combo__TOP__6");
        expected.push_back("+    VTWE::_change_request");
        expected.push_back("+    VTWE::_change_request_1");
    };
    const auto step = [&](const char* clockedLogic) {
        expected.push_back("+ Clock loop");
        pass(clockedLogic);
        expected.push_back("+eval_end_step VTWE::eval_end_step");
    };
    pass(nullptr);  // the settle loop's pass
    step(nullptr);  // tick 1: the clock seen at the first step is no edge
    for (const char* clockedLogic :
         {"+    VTWE::_sequent__TOP__4", "+    VTWE::_sequent__TOP__3"}) {
        expected.push_back("+++++TOP Evaluate VTWE::eval");
        expected.push_back("+    VTWE::_eval_debug_assertions");
        step(clockedLogic);
    }
    ASSERT_GE(messages.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + expected.size()),
              expected);
    EXPECT_EQ(messages.back(), "+    VTWE::final");
}

}  // namespace
