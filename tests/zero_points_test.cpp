// The points that stay at zero and why (tools/coverage/zero_points.txt): that the file
// lists exactly the points that runs leave alone, checked on two short runs, and how the
// reader takes it apart, with what it says of files it must not accept.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "coverage_file.h"
#include "model_points.h"
#include "zero_points.h"

namespace {

using twe_coverage::ModelPoint;
using twe_coverage::ZeroPoints;
using twe_coverage::ZeroReason;

const std::vector<ModelPoint>& modelPoints() {
    static const std::vector<ModelPoint> points = twe_coverage::buildModelPoints();
    return points;
}

// "toggle TWE.RAS16X48_K32 key[3]", "branch RAS.sv:114:3 if (TWE.RAS16X48_K32)".
std::string pointName(const ModelPoint& p) {
    return p.kind + " " + p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column)
           + " " + p.comment + " (" + p.hierSuffix.substr(1) + ")";
}

// The counts of a twe_regress run's coverage file, by model point.
std::vector<uint64_t> countsOfRun(const std::vector<std::string>& args) {
    const twe_test::DirectoryRun run = twe_test::runInFreshDirectory(TWE_REGRESS_PATH, [&] {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--coverage-file", "run.dat"});
        return all;
    }());
    std::remove((run.dir + "/logs/vlt_dump.vcd").c_str());
    EXPECT_TRUE(run.result.exited(0)) << run.result.output;
    const twe_coverage::ModelPointIndex index{modelPoints()};
    std::vector<uint64_t> counts(modelPoints().size());
    for (const auto& record : twe_coverage::parseCoverage(run.file("run.dat"))) {
        counts.at(*index.find(record)) = record.count;
    }
    return counts;
}

//======================================================================
// The project's file against runs

// Two short runs, one from all-zero start-up values and one from all-one values (that
// one traced and ended through the design, for the branches only that reaches), show
// every kind of point: one that no run counts stays at 0 in both; one that moves only at
// start-up counts once in one of them, in the run whose start-up value differs from the
// value its net holds; every other toggle point is moved by the traffic of each run, and
// every other line or branch point is counted. The file must say exactly that.
TEST(ZeroPointsFile, ListsExactlyThePointsTheTrafficLeavesAlone) {
    const ZeroPoints file = twe_coverage::readZeroPoints(TWE_ZERO_POINTS_FILE, modelPoints());
    const std::vector<uint64_t> zeros =
        countsOfRun({"--ticks", "20000", "+verilator+rand+reset+0"});
    const std::vector<uint64_t> ones =
        countsOfRun({"--ticks", "20000", "--finish", "+trace", "+verilator+rand+reset+1"});
    ASSERT_FALSE(HasFailure());
    for (size_t i = 0; i < modelPoints().size(); ++i) {
        const ModelPoint& p = modelPoints()[i];
        const std::string counts = std::to_string(zeros[i]) + " and " + std::to_string(ones[i]);
        const int group = file.groupOf[i];
        if (group >= 0 && file.groups[group].reason == ZeroReason::Never) {
            EXPECT_EQ(zeros[i] + ones[i], 0U)
                << pointName(p) << " is listed as never counted: " << counts;
        } else if (group >= 0) {
            EXPECT_EQ(zeros[i] + ones[i], 1U)
                << pointName(p) << " is listed as moving only at start-up: " << counts;
        } else if (p.kind == "toggle") {
            EXPECT_TRUE(zeros[i] > 0 && ones[i] > 0)
                << pointName(p) << " is not listed, but the traffic does not move it: " << counts;
        } else {
            EXPECT_GT(zeros[i] + ones[i], 0U) << pointName(p) << " is not listed: " << counts;
        }
    }
}

//======================================================================
// Reading a file

// The points of `text` as the reader takes them: for each listed point, its name and the
// reason's name and text.
std::vector<std::string> listed(const std::string& text) {
    const ZeroPoints file = twe_coverage::parseZeroPoints(text, modelPoints(), "z.txt");
    std::vector<std::string> points;
    for (size_t i = 0; i < modelPoints().size(); ++i) {
        if (file.groupOf[i] < 0) continue;
        const twe_coverage::ZeroGroup& group = file.groups[file.groupOf[i]];
        points.push_back(pointName(modelPoints()[i]) + " " + zeroReasonName(group.reason) + ": "
                         + group.why + " (line " + std::to_string(group.lineNumber) + ")");
    }
    return points;
}

TEST(ZeroPointsReader, TakesReasonsAndTheirPoints) {
    const std::string text = "# a comment\n"
                             "\n"
                             "never: the first reason\n"
                             "    branch RAS.sv:114:3 if TWE.RAS16X48_K32\n"
                             "  # between points\n"
                             "\tline TWE.sv:156:1 block TWE\n"
                             "start-up:\t  the second reason  \n"
                             "    toggle TWE.RAS16X48_K32.RAS_STACK HEAD[3,1:0]\n"
                             "    toggle TWE clk\n";
    EXPECT_EQ(listed(text),
              (std::vector<std::string>{
                  "line TWE.sv:156:1 block (TWE) never: the first reason (line 3)",
                  "branch RAS.sv:114:3 if (TWE.RAS16X48_K32) never: the first reason (line 3)",
                  "toggle TWE.sv:14:14 clk (TWE) start-up: the second reason (line 7)",
                  "toggle RAS.sv:223:26 HEAD[0] (TWE.RAS16X48_K32.RAS_STACK) start-up: the "
                  "second reason (line 7)",
                  "toggle RAS.sv:223:26 HEAD[1] (TWE.RAS16X48_K32.RAS_STACK) start-up: the "
                  "second reason (line 7)",
                  "toggle RAS.sv:223:26 HEAD[3] (TWE.RAS16X48_K32.RAS_STACK) start-up: the "
                  "second reason (line 7)"}));
}

struct BadFile {
    const char* name;
    std::string text;
    const char* message;  // after "z.txt:"
};

void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class ZeroPointsBadFile : public ::testing::TestWithParam<BadFile> {};

// A file that is not groups of the model's points, each listed once, is refused with the
// file, the line and what is wrong there.
TEST_P(ZeroPointsBadFile, IsRefusedNamingTheLine) {
    const BadFile& bad = GetParam();
    try {
        twe_coverage::parseZeroPoints(bad.text, modelPoints(), "z.txt");
        ADD_FAILURE() << "accepted";
    } catch (const twe_coverage::CoverageError& e) {
        EXPECT_EQ(std::string{e.what()}, std::string{"z.txt:"} + bad.message);
    }
}

const std::string kNever = "never: why\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ZeroPointsBadFile,
    ::testing::Values(
        BadFile{"Empty", "# nothing\n\n", " lists no points"},
        BadFile{"PointBeforeAReason", "    toggle TWE clk\n",
                "1: a point before the first reason ('never: REASON' or 'start-up: REASON')"},
        BadFile{"NoReason", "never:  \n    toggle TWE clk\n", "1: no reason after 'never:'"},
        BadFile{"MisspeltReason", "nevr: why\n",
                "1: 'nevr:' is neither a reason ('never:', 'start-up:', at the start of the "
                "line) nor a kind of point (line, branch, toggle)"},
        BadFile{"IndentedReason", kNever + "    toggle TWE clk\n  start-up: why\n",
                "3: 'start-up:' is neither a reason ('never:', 'start-up:', at the start of "
                "the line) nor a kind of point (line, branch, toggle)"},
        BadFile{"ReasonWithoutPoints", kNever + "start-up: why\n    toggle TWE clk\n",
                "1: no points under this reason"},
        BadFile{"LastReasonWithoutPoints", kNever + "    toggle TWE clk\nnever: more\n# end\n",
                "3: no points under this reason"},
        BadFile{"NoSuchBranch", kNever + "    branch RAS.sv:114:4 if TWE.RAS16X48_K32\n",
                "2: not a point of the model: branch RAS.sv:114:4 if TWE.RAS16X48_K32"},
        BadFile{"BranchInAnotherInstance", kNever + "    branch RAS.sv:114:3 if TWE\n",
                "2: not a point of the model: branch RAS.sv:114:3 if TWE"},
        BadFile{"LineForABranch", kNever + "    line RAS.sv:114:3 if TWE.RAS16X48_K32\n",
                "2: not a point of the model: line RAS.sv:114:3 if TWE.RAS16X48_K32"},
        BadFile{"NoColumn", kNever + "    branch RAS.sv:114 if TWE.RAS16X48_K32\n",
                "2: 'RAS.sv:114' is not FILE:LINE:COLUMN"},
        BadFile{"BranchWithoutInstance", kNever + "    branch RAS.sv:114:3 if\n",
                "2: a branch point is written 'branch FILE:LINE:COLUMN COMMENT INSTANCE'"},
        BadFile{"NoSuchNet", kNever + "    toggle TWE.VA48_CAM key[3:0]\n",
                "2: the model has no net key in instance TWE.VA48_CAM"},
        BadFile{"NoSuchBit", kNever + "    toggle TWE key[16:0]\n",
                "2: key has no bit 16: its bits are 15:0"},
        BadFile{"RangedNetWithoutBits", kNever + "    toggle TWE key\n",
                "2: key has a range: name its bits, as key[15:0]"},
        BadFile{"BitsOfANetWithoutRange", kNever + "    toggle TWE clk[0]\n",
                "2: clk has no range: name it without bits"},
        BadFile{"RangeSmallestFirst", kNever + "    toggle TWE key[0:3]\n",
                "2: bits '0:3' are not bits and ranges, largest first, such as 47:40,3"},
        BadFile{"NotANumber", kNever + "    toggle TWE key[3,x]\n",
                "2: bits '3,x' are not bits and ranges, largest first, such as 47:40,3"},
        BadFile{"NoBits", kNever + "    toggle TWE key[]\n", "2: no bits in '[]'"},
        BadFile{"Unclosed", kNever + "    toggle TWE key[3:0\n",
                "2: 'key[3:0' does not end with ']'"},
        BadFile{"ToggleWithoutInstance", kNever + "    toggle clk\n",
                "2: toggle points are written 'toggle INSTANCE NET[BITS]', or 'toggle INSTANCE "
                "NET' for a net without a range"},
        BadFile{"ListedTwice",
                kNever + "    toggle TWE key[3:0]\nstart-up: why\n    toggle TWE key[15:3]\n",
                "4: key[3] (TWE) is listed twice, first at line 2"},
        BadFile{"BranchListedTwice",
                kNever
                    + "    branch TWE.sv:416:5 if TWE.VA48_CAM\n"
                      "    branch TWE.sv:416:5 if TWE.VA48_CAM\n",
                "3: branch TWE.sv:416:5 if (TWE.VA48_CAM) is listed twice, first at line 2"}),
    [](const auto& info) { return std::string{info.param.name}; });

// Bits as the file and the report write them.
TEST(ZeroPointsReader, WritesBitsLargestFirstInRanges) {
    EXPECT_EQ(twe_coverage::bitRanges({}), "");
    EXPECT_EQ(twe_coverage::bitRanges({7}), "7");
    EXPECT_EQ(twe_coverage::bitRanges({0, 1, 2, 3, 40}), "40,3:0");
    EXPECT_EQ(twe_coverage::bitRanges({5, 3, 4, 10, 0, 47, 46}), "47:46,10,5:3,0");
}

}  // namespace
