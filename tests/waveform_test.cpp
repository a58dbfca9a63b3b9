// Waveform windows of twe_regress as users run it: the waveform of a failure with the
// command that repeats it, windows of any run in FST and VCD against the whole run's
// waveform, the GTKWave view, bad input and waveforms that cannot be written.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "run_command.h"
#include "vcd_file.h"

namespace {

using twe_test::ChildResult;
using twe_test::VcdFile;

const std::string kRegress = TWE_REGRESS_PATH;

ChildResult regress(const std::vector<std::string>& args, const std::string& dir,
                    const std::function<void()>& prepare = {}) {
    return twe_test::runProgram(kRegress, args, dir, prepare);
}

ChildResult shell(const std::string& command, const std::string& dir) {
    return twe_test::runProgram("/bin/sh", {"-c", command}, dir);
}

// A waveform file as VCD text: an FST file through GTKWave's fst2vcd.
VcdFile readWaveform(const std::string& path) {
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".fst") != 0)
        return VcdFile{twe_test::readFile(path)};
    const std::string vcd = twe_test::makeTempDir() + "/converted.vcd";
    const ChildResult converted =
        twe_test::runProgram(TWE_FST2VCD_PATH, {"-f", path, "-o", vcd}, "/");
    if (!converted.exited(0)) throw std::runtime_error("fst2vcd failed: " + converted.output);
    return VcdFile{twe_test::readFile(vcd)};
}

// Every declared name read the same in two waveforms, and every value equal at every
// tick from `first` to `last`.
void expectSameNamesAndValues(const VcdFile& a, const VcdFile& b, uint64_t first, uint64_t last) {
    std::map<std::string, int> widthsA, widthsB;
    for (const auto& var : a.vars()) widthsA[var.path()] = var.width;
    for (const auto& var : b.vars()) widthsB[var.path()] = var.width;
    ASSERT_EQ(widthsA, widthsB);
    int differences = 0;
    for (const auto& var : a.vars()) {
        const std::string& codeB = b.var(var.path()).code;
        for (uint64_t t = first; t <= last && differences < 10; ++t) {
            if (a.bitsAt(var.code, t) == b.bitsAt(codeB, t)) continue;
            ADD_FAILURE() << var.path() << " at tick " << t << ": " << a.bitsAt(var.code, t)
                          << " against " << b.bitsAt(codeB, t);
            ++differences;
        }
    }
}

// The file starts with the value of every code at its first tick and ends at its last.
void expectWholeWindow(const VcdFile& vcd, uint64_t first, uint64_t last) {
    ASSERT_FALSE(vcd.times().empty());
    EXPECT_EQ(vcd.times().front(), first);
    EXPECT_EQ(vcd.times().back(), last);
    std::set<std::string> codes;
    for (const auto& var : vcd.vars()) codes.insert(var.code);
    const auto atFirst = vcd.changesAt(first);
    EXPECT_EQ(std::set<std::string>(atFirst.begin(), atFirst.end()), codes);
    EXPECT_EQ(vcd.vars().size(), 190U);
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += " " + word;
    return line;
}

//======================================================================
// The waveform of a failure

// A failure planted through a testing aid, and the window around it.
struct PlantedFailure {
    const char* name;
    std::vector<std::string> args;
    const char* failure;  // the start of the failure line
    uint64_t first;       // the window's ticks
    uint64_t last;
    const char* file;
    std::vector<std::string> repeatArgs;  // the arguments that shape the run
    const char* coverage = "logs/coverage.dat";
};

void PrintTo(const PlantedFailure& planted, std::ostream* out) { *out << planted.name; }

class FailureWaveform : public ::testing::TestWithParam<PlantedFailure> {};

// The run stops at the failure, keeps its coverage, writes the window from a replay and
// prints the command that repeats it. That command, run elsewhere, prints the same, writes
// the same coverage and the same window.
TEST_P(FailureWaveform, IsWrittenWithTheCommandThatRepeatsIt) {
    const PlantedFailure& planted = GetParam();
    const std::string dir = twe_test::makeTempDir();
    const ChildResult run = regress(planted.args, dir);
    ASSERT_TRUE(run.exited(1)) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find(std::string{"\n"} + planted.failure), std::string::npos) << out;
    const std::string window =
        std::to_string(planted.first) + " to " + std::to_string(planted.last);
    const std::string repeat = kRegress + joined(planted.repeatArgs) + " --trace-from "
                               + std::to_string(planted.first) + " --trace-to "
                               + std::to_string(planted.last);
    const std::string tail = "\nFAILED\nwaveform of ticks " + window + ": " + planted.file
                             + "\nreproduce: " + repeat + "\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    const VcdFile waveform = readWaveform(dir + "/" + planted.file);
    expectWholeWindow(waveform, planted.first, planted.last);

    const std::string again = twe_test::makeTempDir();
    const ChildResult repeated = shell(repeat, again);
    EXPECT_TRUE(repeated.exited(1)) << repeated.output;
    EXPECT_EQ(repeated.output, out);
    EXPECT_EQ(twe_test::readFile(again + "/" + planted.coverage),
              twe_test::readFile(dir + "/" + planted.coverage));
    expectSameNamesAndValues(waveform, readWaveform(again + "/" + planted.file), planted.first,
                             planted.last);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailureWaveform,
    ::testing::Values(
        // A bit of cache entry 0 flipped after the rising edge of tick 20001: the scoreboard
        // sees it at the next falling edge; 1,000 ticks before, 20 after.
        PlantedFailure{"CacheTagFlipped",
                       {"--ticks", "50000", "--flip-cache-tag-at", "20001"},
                       "mismatch at tick 20002: ",
                       19002,
                       20022,
                       "logs/seed1.fst",
                       {"--ticks", "50000", "--flip-cache-tag-at", "20001"}},
        // The simulation ends at the failure: nothing comes after it.
        PlantedFailure{"EndItDidNotAskFor",
                       {"--seed", "4", "--ticks", "50000", "--end-command-at", "20001"},
                       "ended early at tick 20003: ",
                       19003,
                       20003,
                       "logs/seed4.fst",
                       {"--seed", "4", "--ticks", "50000", "--end-command-at", "20001"}},
        PlantedFailure{"ShorterWindowInVcd",
                       {"--ticks", "50000", "--flip-cache-tag-at", "20001", "--trace-window", "100",
                        "--trace-format", "vcd", "--coverage-file", "logs/c.dat"},
                       "mismatch at tick 20002: ",
                       19902,
                       20022,
                       "logs/seed1.vcd",
                       {"--ticks", "50000", "--flip-cache-tag-at", "20001", "--trace-format", "vcd",
                        "--coverage-file", "logs/c.dat"},
                       "logs/c.dat"},
        // The window is cut at the first tick and at the run's last.
        PlantedFailure{"NearTheStart",
                       {"--ticks", "50000", "--flip-cache-tag-at", "301"},
                       "mismatch at tick 302: ",
                       1,
                       322,
                       "logs/seed1.fst",
                       {"--ticks", "50000", "--flip-cache-tag-at", "301"}},
        PlantedFailure{"NearTheEnd",
                       {"--ticks", "20011", "--flip-cache-tag-at", "20001"},
                       "mismatch at tick 20002: ",
                       19002,
                       20011,
                       "logs/seed1.fst",
                       {"--ticks", "20011", "--flip-cache-tag-at", "20001"}},
        // Random start-up values: the command names the seed the run drew for them.
        PlantedFailure{"RandomStartUpValues",
                       {"--ticks", "50000", "--flip-cache-tag-at", "20001",
                        "+verilator+rand+reset+2", "+verilator+seed+77"},
                       "mismatch at tick 20002: ",
                       19002,
                       20022,
                       "logs/seed1.fst",
                       {"--ticks", "50000", "--flip-cache-tag-at", "20001",
                        "+verilator+rand+reset+2", "+verilator+seed+77"}}),
    [](const auto& info) { return std::string{info.param.name}; });

// Random start-up values come from the seed, so the command that repeats a failure
// repeats them too: the same output, coverage and failure.
TEST(FailureWaveform, RandomStartUpValuesAreRepeated) {
    const std::string dir = twe_test::makeTempDir();
    const ChildResult run = regress({"--ticks", "30000", "--flip-cache-tag-at", "10001"}, dir);
    ASSERT_TRUE(run.exited(1)) << run.output;
    EXPECT_NE(run.output.find("\n  start-up values   random, runtime seed "), std::string::npos)
        << run.output;
    const size_t reproduce = run.output.find("\nreproduce: ");
    ASSERT_NE(reproduce, std::string::npos) << run.output;
    const std::string command =
        run.output.substr(reproduce + 12, run.output.size() - reproduce - 13);
    EXPECT_NE(run.output.find("\nwaveform of ticks 9002 to 10022: logs/seed1.fst\n"),
              std::string::npos)
        << run.output;
    const std::string again = twe_test::makeTempDir();
    const ChildResult repeated = shell(command, again);
    EXPECT_EQ(repeated.output, run.output);
    EXPECT_EQ(twe_test::readFile(again + "/logs/coverage.dat"),
              twe_test::readFile(dir + "/logs/coverage.dat"));
}

// A run that passes writes no window.
TEST(FailureWaveform, NoneWhenTheRunPasses) {
    const std::string dir = twe_test::makeTempDir();
    const ChildResult run = regress({"--ticks", "20000"}, dir);
    ASSERT_TRUE(run.exited(0)) << run.output;
    EXPECT_EQ(run.output.find("waveform"), std::string::npos) << run.output;
    EXPECT_EQ(twe_test::directoryEntries(dir + "/logs"), std::vector<std::string>{"coverage.dat"});
}

//======================================================================
// A window of any run, against the whole run's waveform

class ChosenWindow : public ::testing::Test {
protected:
    static constexpr uint64_t kFirst = 2001;
    static constexpr uint64_t kLast = 4002;

    static void SetUpTestSuite() {
        dir_ = twe_test::makeTempDir();
        const std::vector<std::string> run = {"--seed", "3", "--ticks", "6001"};
        const std::vector<std::string> window = {"--trace-from", std::to_string(kFirst),
                                                 "--trace-to", std::to_string(kLast),
                                                 "--no-coverage"};
        whole_ = new ChildResult{regress({"--seed", "3", "--ticks", "6001", "+trace"}, dir_)};
        auto withWindow = [&](const std::string& format) {
            std::vector<std::string> args = run;
            args.insert(args.end(), window.begin(), window.end());
            args.insert(args.end(), {"--trace-format", format, "--trace-file", "window." + format});
            return new ChildResult{regress(args, dir_)};
        };
        vcdRun_ = withWindow("vcd");
        fstRun_ = withWindow("fst");
    }
    static void TearDownTestSuite() {
        delete whole_;
        delete vcdRun_;
        delete fstRun_;
    }
    static off_t sizeOf(const std::string& name) {
        struct stat info;
        return stat((dir_ + "/" + name).c_str(), &info) == 0 ? info.st_size : -1;
    }

    static std::string dir_;
    static ChildResult* whole_;
    static ChildResult* vcdRun_;
    static ChildResult* fstRun_;
};

std::string ChosenWindow::dir_;
ChildResult* ChosenWindow::whole_ = nullptr;
ChildResult* ChosenWindow::vcdRun_ = nullptr;
ChildResult* ChosenWindow::fstRun_ = nullptr;

TEST_F(ChosenWindow, PassingRunsSayWhereTheWindowIs) {
    ASSERT_TRUE(whole_->exited(0)) << whole_->output;
    for (const auto& [run, file] : {std::pair{vcdRun_, "window.vcd"}, {fstRun_, "window.fst"}}) {
        ASSERT_TRUE(run->exited(0)) << run->output;
        const std::string tail =
            std::string{"\nPASSED\nwaveform of ticks 2001 to 4002: "} + file + "\n";
        ASSERT_GE(run->output.size(), tail.size());
        EXPECT_EQ(run->output.substr(run->output.size() - tail.size()), tail) << run->output;
    }
    EXPECT_EQ(twe_test::directoryEntries(dir_),
              (std::vector<std::string>{"logs", "window.fst", "window.vcd"}));
}

// The window starts with every value at its first tick, as a viewer needs, and shows
// what the whole run's waveform shows at each of its ticks.
TEST_F(ChosenWindow, VcdWindowIsTheWholeRunsWaveformCut) {
    const VcdFile window = readWaveform(dir_ + "/window.vcd");
    expectWholeWindow(window, kFirst, kLast);
    expectSameNamesAndValues(window, readWaveform(dir_ + "/logs/vlt_dump.vcd"), kFirst, kLast);
}

// FST, read back through GTKWave's fst2vcd: the same scopes, names, widths and values.
TEST_F(ChosenWindow, FstWindowHoldsTheSameNamesAndValues) {
    const VcdFile fst = readWaveform(dir_ + "/window.fst");
    const VcdFile vcd = readWaveform(dir_ + "/window.vcd");
    expectWholeWindow(fst, kFirst, kLast);
    expectSameNamesAndValues(fst, vcd, kFirst, kLast);
    std::vector<std::string> fstScopes, vcdScopes;
    for (const auto& var : fst.vars()) fstScopes.push_back(var.scope);
    for (const auto& var : vcd.vars()) vcdScopes.push_back(var.scope);
    EXPECT_EQ(std::set<std::string>(fstScopes.begin(), fstScopes.end()),
              std::set<std::string>(vcdScopes.begin(), vcdScopes.end()));
}

// Measured: about 5 bytes per tick in FST against about 50 in VCD.
TEST_F(ChosenWindow, FstIsAFractionOfTheVcd) {
    ASSERT_GT(sizeOf("window.vcd"), 0);
    ASSERT_GT(sizeOf("window.fst"), 0);
    EXPECT_LT(sizeOf("window.fst") * 4, sizeOf("window.vcd"));
}

// Either end alone: the window runs from the first tick or to the run's last.
TEST(ChosenWindowEnds, DefaultToTheRunsEnds) {
    const std::string dir = twe_test::makeTempDir();
    const ChildResult from = regress({"--ticks", "3001", "--trace-from", "2001"}, dir);
    EXPECT_NE(from.output.find("\nwaveform of ticks 2001 to 3001: logs/seed1.fst\n"),
              std::string::npos)
        << from.output;
    const ChildResult to = regress({"--ticks", "3001", "--trace-to", "101", "--seed", "2"}, dir);
    EXPECT_NE(to.output.find("\nwaveform of ticks 1 to 101: logs/seed2.fst\n"), std::string::npos)
        << to.output;
    expectWholeWindow(readWaveform(dir + "/logs/seed2.fst"), 1, 101);
}

// A run that fails inside its window goes on, unchecked, for 20 ticks of it; one that
// ends before the window wrote none and says so.
TEST(ChosenWindowEnds, AFailureInsideTheWindowIsFollowed) {
    const std::string dir = twe_test::makeTempDir();
    const ChildResult inside = regress({"--ticks", "30000", "--flip-cache-tag-at", "10001",
                                        "--trace-from", "9001", "--trace-to", "20001"},
                                       dir);
    EXPECT_TRUE(inside.exited(1));
    EXPECT_NE(inside.output.find("\nFAILED\nwaveform of ticks 9001 to 10022: logs/seed1.fst\n"
                                 "reproduce: "
                                 + kRegress
                                 + " --ticks 30000 --flip-cache-tag-at 10001 --trace-from 9001 "
                                   "--trace-to 20001\n"),
              std::string::npos)
        << inside.output;
    expectWholeWindow(readWaveform(dir + "/logs/seed1.fst"), 9001, 10022);

    const ChildResult before = regress(
        {"--ticks", "30000", "--end-command-at", "1001", "--trace-from", "2001", "--seed", "5"},
        dir);
    EXPECT_TRUE(before.exited(1));
    EXPECT_NE(before.output.find("twe_regress: cannot write logs/seed5.fst: the run ended before "
                                 "the window's first tick, 2001\n"),
              std::string::npos)
        << before.output;
    EXPECT_FALSE(twe_test::pathExists(dir + "/logs/seed5.fst"));
}

//======================================================================
// The GTKWave view

// One line of the view file: a group's start or end, or a signal.
struct ViewEntry {
    enum Kind { GroupStart, GroupEnd, Signal } kind;
    std::string text;  // the group's or the signal's name
};

std::vector<ViewEntry> readView(std::vector<std::string>* filterFiles = nullptr) {
    std::istringstream lines{twe_test::readFile(TWE_VIEW_PATH)};
    std::vector<ViewEntry> entries;
    std::string flags;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '[' || line[0] == '*') continue;
        if (line[0] == '@') {
            flags = line.substr(1);
        } else if (line.rfind("^1 ", 0) == 0) {
            if (filterFiles) filterFiles->push_back(line.substr(3));
        } else if (line[0] == '-') {
            // GTKWave's flags: 0x800000 opens a group, 0x1000000 closes it
            const unsigned long bits = std::stoul(flags, nullptr, 16);
            entries.push_back(
                {bits & 0x1000000 ? ViewEntry::GroupEnd : ViewEntry::GroupStart, line.substr(1)});
        } else {
            entries.push_back({ViewEntry::Signal, line});
        }
    }
    return entries;
}

// A declared name as GTKWave shows it: "MEMORY[3] [71:0]" as MEMORY[3][71:0], a one-bit
// range "STATE [0:0]" as STATE[0].
std::string gtkwaveName(const twe_test::VcdVar& var) {
    std::string name = var.name;
    const size_t space = name.find(' ');
    if (space != std::string::npos) {
        std::string range = name.substr(space + 1);
        const size_t colon = range.find(':');
        if (range.substr(1, colon - 1) == range.substr(colon + 1, range.size() - colon - 2))
            range = range.substr(0, colon) + "]";
        name = name.substr(0, space) + range;
    }
    return var.scope + "." + name;
}

std::set<std::string> gtkwaveNames(const VcdFile& vcd) {
    std::set<std::string> names;
    for (const auto& var : vcd.vars()) names.insert(gtkwaveName(var));
    return names;
}

// A failure's window, to open with the view.
class GtkwaveView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = twe_test::makeTempDir();
        const ChildResult run =
            regress({"--ticks", "30000", "--flip-cache-tag-at", "10001", "--no-coverage"}, dir_);
        ASSERT_TRUE(run.exited(1)) << run.output;
    }
    static std::string window() { return dir_ + "/logs/seed1.fst"; }
    static std::string dir_;
};

std::string GtkwaveView::dir_;

TEST_F(GtkwaveView, NamesOnlySignalsOfTheWaveforms) {
    std::vector<std::string> filters;
    const std::vector<ViewEntry> view = readView(&filters);
    const std::set<std::string> inWindow = gtkwaveNames(readWaveform(window()));
    const std::set<std::string> inWholeRun = gtkwaveNames(
        VcdFile{twe_test::readFile(std::string{TWE_GOLDEN_DIR} + "/scenario_reset0.vcd")});
    int signals = 0;
    for (const ViewEntry& entry : view) {
        if (entry.kind != ViewEntry::Signal) continue;
        ++signals;
        EXPECT_TRUE(inWindow.count(entry.text)) << entry.text << " is not in the window";
        EXPECT_TRUE(inWholeRun.count(entry.text)) << entry.text << " is not in twe_sim's waveform";
    }
    EXPECT_GT(signals, 100);
    // Translate filters are named from the repository root, where the README opens the view.
    ASSERT_FALSE(filters.empty());
    for (const std::string& filter : filters) {
        EXPECT_TRUE(twe_test::pathExists(std::string{TWE_SOURCE_DIR} + "/" + filter)) << filter;
    }
}

// The walk's story first (request, state, memory request and answer, cache hit, physical
// address, lock), then one group per instance with only that instance's signals.
TEST_F(GtkwaveView, GroupsTheStoryFirstThenEachInstance) {
    const std::vector<ViewEntry> view = readView();
    std::vector<std::string> groups;
    std::map<std::string, std::vector<std::string>> members;
    std::string open;
    for (const ViewEntry& entry : view) {
        if (entry.kind == ViewEntry::GroupStart) {
            ASSERT_EQ(open, "") << "group " << entry.text << " inside " << open;
            open = entry.text;
            groups.push_back(open);
        } else if (entry.kind == ViewEntry::GroupEnd) {
            ASSERT_EQ(entry.text, open);
            open.clear();
        } else {
            ASSERT_NE(open, "") << entry.text << " is in no group";
            members[open].push_back(entry.text);
        }
    }
    ASSERT_EQ(groups.size(), 5U);
    EXPECT_EQ(std::vector<std::string>(groups.begin() + 1, groups.end()),
              (std::vector<std::string>{"TWE", "VA48_CAM", "RAS16X48_K32", "RAS_STACK"}));
    const std::vector<std::string>& story = members[groups[0]];
    std::vector<size_t> order;
    for (const char* step : {"TOP.virt_addr_in_vld", "TOP.TWE.STATE[2:0]", "TOP.data_to_memory_vld",
                             "TOP.data_from_memory_vld", "TOP.TWE.VA48_CAM_hit",
                             "TOP.phys_addr_out[47:0]", "TOP.locked"}) {
        const auto at = std::find(story.begin(), story.end(), step);
        ASSERT_NE(at, story.end()) << step;
        order.push_back(at - story.begin());
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    const std::map<std::string, std::string> scopes = {
        {"TWE", "TOP.TWE."},
        {"VA48_CAM", "TOP.TWE.VA48_CAM."},
        {"RAS16X48_K32", "TOP.TWE.RAS16X48_K32."},
        {"RAS_STACK", "TOP.TWE.RAS16X48_K32.RAS_STACK."}};
    for (const auto& [group, scope] : scopes) {
        EXPECT_FALSE(members[group].empty()) << group;
        for (const std::string& name : members[group]) {
            const std::string rest =
                name.substr(0, scope.size()) == scope ? name.substr(scope.size()) : "";
            EXPECT_TRUE(!rest.empty() && rest.find('.') == std::string::npos)
                << name << " is not a signal of " << group;
        }
    }
}

// GTKWave itself on a virtual display (Xvfb), started from the repository root as the
// README says: the view finds its translate filter and shows every signal it names, in
// its order. A Tcl script lists what is shown and quits.
TEST_F(GtkwaveView, OpensInGtkwaveWithEverySignal) {
#if !defined(TWE_XVFB_PATH) || !defined(TWE_GTKWAVE_PATH)
    GTEST_SKIP() << "Xvfb or gtkwave (Debian packages xvfb, gtkwave) is not installed";
#else
    const std::string work = twe_test::makeTempDir();
    twe_test::writeFile(work + "/list.tcl",
                        "set out [open " + work
                            + "/shown.txt w]\n"
                              "foreach s [gtkwave::getDisplayedSignals] {puts $out $s}\n"
                              "close $out\n"
                              "gtkwave::/File/Quit\n");
    // Xvfb picks a free display and writes its number to descriptor 3 once it is ready.
    const std::string script =
        "w=" + work + "\n" + TWE_XVFB_PATH
        + " -displayfd 3 -nolisten tcp -screen 0 1600x1100x24 3>\"$w/display\" 2>\"$w/xvfb.log\" "
          "&\n"
          "xvfb=$!\n"
          "i=0; while [ ! -s \"$w/display\" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n"
          "DISPLAY=:$(cat \"$w/display\") timeout 60 "
        + TWE_GTKWAVE_PATH + " -S \"$w/list.tcl\" -a tools/twe.gtkw " + window()
        + " > \"$w/gtkwave.log\" 2>&1\n"
          "status=$?\n"
          "kill $xvfb; wait $xvfb\n"
          "exit $status\n";
    const ChildResult run = twe_test::runProgram("/bin/sh", {"-c", script}, TWE_SOURCE_DIR);
    const std::string log = twe_test::pathExists(work + "/gtkwave.log")
                                ? twe_test::readFile(work + "/gtkwave.log")
                                : "(no log)";
    ASSERT_TRUE(run.exited(0)) << run.output << log;
    EXPECT_EQ(log.find("Could not"), std::string::npos) << log;
    std::vector<std::string> named;
    for (const ViewEntry& entry : readView()) {
        if (entry.kind == ViewEntry::Signal) named.push_back(entry.text);
    }
    std::vector<std::string> shown;
    std::istringstream lines{twe_test::readFile(work + "/shown.txt")};
    for (std::string line; std::getline(lines, line);) shown.push_back(line);
    EXPECT_EQ(shown, named);
#endif
}

//======================================================================
// Bad input and waveforms that cannot be written

struct BadWindow {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    int status;  // 2: a usage error (with "see --help"), 1: a path that cannot be written
};

void PrintTo(const BadWindow& bad, std::ostream* out) { *out << bad.name; }

class WindowBadInput : public ::testing::TestWithParam<BadWindow> {};

// One line and a non-zero status before anything is simulated or written.
TEST_P(WindowBadInput, RejectedBeforeSimulating) {
    const BadWindow& bad = GetParam();
    const std::string dir = twe_test::makeTempDir();
    std::filesystem::create_directories(dir + "/adir");
    const ChildResult run = regress(bad.args, dir);
    EXPECT_TRUE(run.exited(bad.status)) << run.output;
    const std::string line =
        std::string{"twe_regress: "} + bad.message + (bad.status == 2 ? " (see --help)\n" : "\n");
    EXPECT_EQ(run.output, line);
    EXPECT_FALSE(twe_test::pathExists(dir + "/logs/coverage.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowBadInput,
    ::testing::Values(
        BadWindow{"ZeroWindow", {"--trace-window", "0"}, "--trace-window needs at least 1 tick", 2},
        BadWindow{"WindowLongerThanTheRun",
                  {"--ticks", "500", "--trace-window", "501"},
                  "--trace-window 501 is longer than the run of 500 ticks",
                  2},
        BadWindow{"FromBeyondTheRun",
                  {"--ticks", "500", "--trace-from", "501"},
                  "--trace-from 501 is beyond the run of 500 ticks",
                  2},
        BadWindow{"ToBeyondTheRun",
                  {"--ticks", "500", "--trace-from", "100", "--trace-to", "501"},
                  "--trace-to 501 is beyond the run of 500 ticks",
                  2},
        BadWindow{"FromAfterTo",
                  {"--trace-from", "300", "--trace-to", "200"},
                  "--trace-from 300 is after --trace-to 200",
                  2},
        BadWindow{"FromZero", {"--trace-from", "0"}, "--trace-from 0: the first tick is 1", 2},
        BadWindow{"ToZero", {"--trace-to", "0"}, "--trace-to 0: the first tick is 1", 2},
        BadWindow{"WindowAndChosenTicks",
                  {"--trace-window", "10", "--trace-to", "200"},
                  "--trace-window cannot be combined with --trace-from or --trace-to",
                  2},
        BadWindow{"WholeRunAndWindow",
                  {"+trace", "--trace-from", "200"},
                  "+trace traces the whole run; it cannot be combined with --trace-from or "
                  "--trace-to",
                  2},
        BadWindow{"UnknownFormat",
                  {"--trace-format", "lxt"},
                  "--trace-format needs fst or vcd, not 'lxt'",
                  2},
        BadWindow{
            "MissingFormat", {"--trace-format"}, "--trace-format needs fst or vcd, not ''", 2},
        BadWindow{"EmptyPath", {"--trace-file", ""}, "--trace-file needs a path", 2},
        BadWindow{"MissingDirectory",
                  {"--trace-file", "missing/w.fst"},
                  "cannot write missing/w.fst: No such file or directory",
                  1},
        BadWindow{
            "PathIsADirectory", {"--trace-file", "adir"}, "cannot write adir: Is a directory", 1},
        BadWindow{"PathIsADevice",
                  {"--trace-file", "/dev/null"},
                  "cannot write /dev/null: not a regular file",
                  1}),
    [](const auto& info) { return std::string{info.param.name}; });

// Writes beyond a small file-size limit fail with EFBIG, as writes to a full disk fail.
void limitFileSize() {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct LostWindow {
    const char* name;
    std::vector<std::string> args;
    const char* file;
    bool failing;  // the run fails, and its replay writes the window
};

void PrintTo(const LostWindow& lost, std::ostream* out) { *out << lost.name; }

class WindowWriteFails : public ::testing::TestWithParam<LostWindow> {};

// A window that cannot be written fails the run with one line; what was at its path
// stays, and no temporary file is left.
TEST_P(WindowWriteFails, IsReportedAndKeepsTheOldFile) {
    const LostWindow& lost = GetParam();
    const std::string dir = twe_test::makeTempDir();
    std::filesystem::create_directories(dir + "/logs");
    twe_test::writeFile(dir + "/" + lost.file, "previous\n");
    const ChildResult run = regress(lost.args, dir, limitFileSize);
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_NE(run.output.find(std::string{"twe_regress: cannot write "} + lost.file
                              + ": File too large\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("waveform of ticks"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nFAILED\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("reproduce: ") != std::string::npos, lost.failing) << run.output;
    EXPECT_EQ(twe_test::readFile(dir + "/" + lost.file), "previous\n");
    const std::string name = std::string{lost.file}.substr(5);
    EXPECT_EQ(twe_test::directoryEntries(dir + "/logs"), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WindowWriteFails,
    ::testing::Values(LostWindow{"ChosenFst",
                                 {"--ticks", "60001", "--trace-from", "1", "--no-coverage"},
                                 "logs/seed1.fst",
                                 false},
                      LostWindow{"ChosenVcd",
                                 {"--ticks", "60001", "--trace-from", "1", "--trace-format", "vcd",
                                  "--no-coverage"},
                                 "logs/seed1.vcd",
                                 false},
                      LostWindow{"FailureFst",
                                 {"--ticks", "60001", "--flip-cache-tag-at", "50001",
                                  "--trace-window", "50000", "--no-coverage"},
                                 "logs/seed1.fst",
                                 true},
                      LostWindow{"FailureVcd",
                                 {"--ticks", "60001", "--flip-cache-tag-at", "50001",
                                  "--trace-format", "vcd", "--no-coverage"},
                                 "logs/seed1.vcd",
                                 true}),
    [](const auto& info) { return std::string{info.param.name}; });

//======================================================================
// The command line

TEST(WindowUsage, HelpDescribesTheWaveformOptions) {
    const ChildResult run = regress({"--help"}, "/");
    ASSERT_TRUE(run.exited(0)) << run.output;
    for (const char* text :
         {"--trace-window N", "--trace-from T --trace-to U", "--trace-format F",
          "--trace-file PATH", "--no-coverage", "--flip-cache-tag-at TICK",
          "gtkwave -a tools/twe.gtkw FILE", "prints the command that repeats the failure"}) {
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(run.output.find("not available yet"), std::string::npos);
    EXPECT_EQ(run.output.find("cannot be chosen yet"), std::string::npos);
}

// The printed command reads back, through a shell, as the arguments it was made of.
TEST(WindowUsage, CommandTextQuotesWhatAShellWouldReadOtherwise) {
    const twe_regress::RunCommand command{
        "printf", {"[%s]", "--coverage-file", "a b'c.dat", "+verilator+seed+5", "$HOME", "*", ""}};
    const ChildResult printed = shell(command.text(), "/");
    EXPECT_EQ(printed.output, "[--coverage-file][a b'c.dat][+verilator+seed+5][$HOME][*][]");
    EXPECT_EQ(command.with({"--x"}).text(), command.text() + " --x");
}

}  // namespace
