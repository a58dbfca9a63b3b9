// The coverage tools as users run them: twe_cover_report on coverage files twe_sim wrote
// (the reviewed copy in tests/golden, and edits of it), with the project's sources or small
// ones of the test's own, and what it says of files it must not report on; the
// coverage-html script's report on a small coverage file and sources of its own, including
// what it does when it cannot.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using twe_test::ChildResult;

// `text` with every `from` replaced by `to`.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One record as the runtime writes it: keys and values separated by \1 and \2.
std::string record(const std::string& file, int line, int column, const std::string& kind,
                   const std::string& comment, const std::string& hier, int count) {
    return "C '\1f\2" + file + "\1l\2" + std::to_string(line) + "\1n\2" + std::to_string(column)
           + "\1page\2v_" + kind + "/TWE\1o\2" + comment + "\1h\2" + hier + "' "
           + std::to_string(count) + "\n";
}

const char* const kHeader = "# SystemC::Coverage-3\n";
const char* const kStack = "TOP.TWE.RAS16X48_K32";

// A small coverage file for coverage-html, on the small sources below.
std::string firstRun() {
    return kHeader + record("TWE.sv", 11, 4, "branch", "else", "TOP.TWE", 0)
           + record("TWE.sv", 9, 2, "branch", "if", "TOP.TWE", 0)
           + record("TWE.sv", 3, 2, "branch", "if", "TOP.TWE", 4)
           + record("TWE.sv", 3, 3, "branch", "else", "TOP.TWE", 6)
           + record("TWE.sv", 5, 6, "branch", "if", "TOP.TWE", 0)
           + record("TWE.sv", 5, 6, "branch", "else", "TOP.TWE", 0)
           + record("TWE.sv", 5, 3, "line", "block", "TOP.TWE", 0)
           + record("TWE.sv", 2, 1, "line", "block", "TOP.TWE", 9)
           + record("TWE.sv", 1, 20, "toggle", "clk", "TOP.TWE", 0)
           + record("RAS.sv", 3, 3, "branch", "else", kStack, 1)
           + record("RAS.sv", 2, 3, "branch", "if", kStack, 0);
}

const char* const kTweSource = "module TWE(input clk);\n"
                               "  always @(posedge clk) begin\n"
                               "\tif (start)\n"
                               "\t\tstate <= 1;\n"
                               "    else if (stop) state <= 0;   \n"
                               "  end\n"
                               "  always @(posedge clk) begin\n"
                               "    // the second block\n"
                               "\tif (hold)\n"
                               "\t  state <= state;\n"
                               "\t  else\tstate <= 2;\n"
                               "  end\n"
                               "endmodule\n";

const char* const kRasSource = "module RAS;\n"
                               "\tif (push) top <= top + 1;\n"
                               "\telse top <= top;\n";

// The coverage file twe_sim writes for the fixed scenario (reset policy 0), as reviewed.
std::string scenarioCoverage() { return twe_test::readFile(TWE_GOLDEN_DIR "/coverage_reset0.dat"); }

using twe_test::linesOf;

// `lines`, each ended by a newline.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Edits of a coverage file's text; line numbers count from 1, the header line included.
using Edit = std::function<std::string(const std::string&)>;

Edit onLine(size_t number, const std::function<std::string(const std::string&)>& change) {
    return [=](const std::string& text) {
        std::vector<std::string> lines = linesOf(text);
        lines.at(number - 1) = change(lines.at(number - 1));
        return joined(lines);
    };
}

// The line `number` with the first `from` replaced by `to`.
Edit replaced(size_t number, const std::string& from, const std::string& to) {
    return onLine(number, [from, to](std::string line) {
        const size_t at = line.find(from);
        return at == std::string::npos ? line : line.replace(at, from.size(), to);
    });
}

// The first `count` lines, then the first `chars` characters of the next line.
Edit firstLines(size_t count, size_t chars = 0) {
    return [=](const std::string& text) {
        const std::vector<std::string> lines = linesOf(text);
        const std::vector<std::string> kept{lines.begin(), lines.begin() + count};
        return joined(kept) + lines.at(count).substr(0, chars);
    };
}

// `line` inserted before line `number`.
Edit inserted(size_t number, const std::string& line) {
    return [=](const std::string& text) {
        std::vector<std::string> lines = linesOf(text);
        lines.insert(lines.begin() + (number - 1), line);
        return joined(lines);
    };
}

// A copy of line `number` added at the end.
Edit copiedToTheEnd(size_t number) {
    return [=](const std::string& text) { return text + linesOf(text).at(number - 1) + "\n"; };
}

// `first`, then `second`.
Edit both(const Edit& first, const Edit& second) {
    return [=](const std::string& text) { return second(first(text)); };
}

// The record `line` with `count` after its keys instead of its own count.
std::string recordWithCount(const std::string& line, const std::string& count) {
    return line.substr(0, line.rfind('\'') + 1) + " " + count;
}

// The record on line `number` with `count` instead of its own count.
Edit withCount(size_t number, const std::string& count) {
    return onLine(number,
                  [count](const std::string& line) { return recordWithCount(line, count); });
}

// Every record's count set to 0, but the one on line `number`, set to `count`.
Edit countingOnly(size_t number, const std::string& count) {
    return [=](const std::string& text) {
        std::vector<std::string> lines = linesOf(text);
        for (size_t i = 1; i < lines.size(); ++i)
            lines[i] = recordWithCount(lines[i], i + 1 == number ? count : "0");
        return joined(lines);
    };
}

// Every record's count set to what `count` gives for the record's line.
Edit everyCount(const std::function<const char*(const std::string& line)>& count) {
    return [=](const std::string& text) {
        std::vector<std::string> lines = linesOf(text);
        for (size_t i = 1; i < lines.size(); ++i)
            lines[i] = recordWithCount(lines[i], count(lines[i]));
        return joined(lines);
    };
}

// The keys of the points that no run counts, as the project's zero-points file lists them.
const char* const kNeverCounted[] = {
    "\1f\2RAS.sv\1l\002114\1n\0023\1page\2v_branch/RAS__KQ4\1o\2if\1",
    "\1f\2RAS.sv\1l\002243\1n\0025\1page\2v_branch/STACK__D30_N10\1o\2if\1",
    "\1f\2RAS.sv\1l\002244\1n\0025\1page\2v_branch/STACK__D30_N10\1o\2if\1",
    "\1f\2RAS.sv\1l\002245\1n\0027\1page\2v_branch/STACK__D30_N10\1o\2if\1",
    "\1f\2RAS.sv\1l\002245\1n\0028\1page\2v_branch/STACK__D30_N10\1o\2else\1",
    "\1f\2TWE.sv\1l\002416\1n\0025\1page\2v_branch/CAM__D48_N10_T24\1o\2if\1"};

bool holdsAny(const std::string& line, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (line.find(key) != std::string::npos) return true;
    }
    return false;
}

// Every point counted once, but those that no run counts.
std::string closedCoverage(const std::string& scenario) {
    const std::vector<std::string> never{std::begin(kNeverCounted), std::end(kNeverCounted)};
    return everyCount(
        [never](const std::string& line) { return holdsAny(line, never) ? "0" : "1"; })(scenario);
}

// The closed coverage with some toggle points never counted, a few start-up ones among
// them (all of a net, some bits of another), and one point that no run counts counted.
std::string openCoverage(const std::string& scenario) {
    std::vector<std::string> zero{"\1o\2clk\1h\2TOP.TWE'", "\1o\2key[0]\1h\2TOP.TWE'",
                                  "\1o\2ras_out_addr_int[47]\1", "\1o\2ras_out_addr_int[3]\1"};
    for (int bit = 0; bit <= 3; ++bit) {
        zero.push_back("\1o\2HEAD_PLUS_1[" + std::to_string(bit)
                       + "]\1h\2TOP.TWE.RAS16X48_K32.RAS_STACK'");
    }
    for (int bit = 40; bit <= 45; ++bit)
        zero.push_back("\1o\2ras_out_addr_int[" + std::to_string(bit) + "]\1");
    const std::vector<std::string> never{std::begin(kNeverCounted) + 1, std::end(kNeverCounted)};
    return everyCount([=](const std::string& line) {
        if (line.find(kNeverCounted[0]) != std::string::npos) return "3";
        return holdsAny(line, zero) || holdsAny(line, never) ? "0" : "1";
    })(scenario);
}

// A source of `lines` lines, line n reading "step(n); // name" behind tabs and blanks.
std::string numberedSource(const std::string& name, int lines) {
    std::string text;
    for (int n = 1; n <= lines; ++n)
        text += "\t  step(" + std::to_string(n) + ");\t// " + name + "  \n";
    return text;
}

const char* const kLargestCount = "18446744073709551615";  // 2^64 - 1
// The number of the line of `text` that holds `keys`.
size_t lineWith(const std::string& text, const std::string& keys) {
    const std::vector<std::string> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(keys) != std::string::npos) return i + 1;
    }
    ADD_FAILURE() << "no line holds " << keys;
    return 0;
}

// The branch that the scenario never takes and the second run does.
const char* const kBranch222 = "\1f\2TWE.sv\1l\002222\1n\0022\1page\2v_branch/TWE\1o\2if\1";

// A fresh directory holding
//   for twe_cover_report: the scenario's coverage (scenario.dat); a second run that counts
//   nothing but TWE.sv:222:2, which the scenario never does (second.dat); the scenario with
//   the largest count there is on its first record (largest.dat) and with the instance
//   named SIM instead of TOP (renamed.dat); every point counted but those that no run
//   counts (closed.dat), and that with a few toggle points left at zero and one that no
//   run counts counted (open.dat); numbered sources (text/); and text/TWE.sv cut to 300
//   lines with a directory where RAS.sv should be (short/); a zero-points file that gives
//   one point a reason (one-reason.txt), and one naming a net the model does not have
//   (bad-zero.txt);
//   for coverage-html: a small coverage file (a.dat) on small sources (src/);
// an empty directory (empty/) and a build directory (build/).
class CoverageFixture {
public:
    CoverageFixture()
        : dir_(twe_test::makeTempDir()) {
        const std::string scenario = scenarioCoverage();
        twe_test::writeFile(dir_ + "/scenario.dat", scenario);
        twe_test::writeFile(dir_ + "/second.dat",
                            countingOnly(lineWith(scenario, kBranch222), "2")(scenario));
        twe_test::writeFile(dir_ + "/largest.dat", withCount(2, kLargestCount)(scenario));
        twe_test::writeFile(dir_ + "/renamed.dat", replaceAll(scenario, "\2TOP.", "\2SIM."));
        twe_test::writeFile(dir_ + "/closed.dat", closedCoverage(scenario));
        twe_test::writeFile(dir_ + "/open.dat", openCoverage(scenario));
        twe_test::writeFile(dir_ + "/one-reason.txt",
                            "never: the scan\n    branch TWE.sv:416:5 if TWE.VA48_CAM\n");
        twe_test::writeFile(dir_ + "/bad-zero.txt",
                            "# no such net\nstart-up: why\n    toggle TWE.VA48_CAM clock\n");
        twe_test::writeFile(dir_ + "/a.dat", firstRun());
        for (const char* sub : {"src", "text", "short/RAS.sv", "empty", "build"})
            fs::create_directories(dir_ + "/" + sub);
        twe_test::writeFile(dir_ + "/src/TWE.sv", kTweSource);
        twe_test::writeFile(dir_ + "/src/RAS.sv", kRasSource);
        twe_test::writeFile(dir_ + "/text/TWE.sv", numberedSource("TWE.sv", 430));
        twe_test::writeFile(dir_ + "/text/RAS.sv", numberedSource("RAS.sv", 260));
        twe_test::writeFile(dir_ + "/short/TWE.sv", numberedSource("TWE.sv", 300));
    }
    ~CoverageFixture() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    const std::string& dir() const { return dir_; }

    // `text` with every @DIR@ replaced by the fixture's directory.
    std::string expand(const std::string& text) const { return replaceAll(text, "@DIR@", dir_); }
    std::vector<std::string> expand(const std::vector<std::string>& args) const {
        std::vector<std::string> expanded;
        for (const std::string& arg : args) expanded.push_back(expand(arg));
        return expanded;
    }

private:
    std::string dir_;
};

const std::string kPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

// Where `program` is on the usual PATH.
std::string onPath(const std::string& program) {
    std::istringstream dirs{kPath};
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    }
    ADD_FAILURE() << program << " is not on PATH " << kPath;
    return program;
}

// The names in a directory, sorted.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator{dir})
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

//======================================================================
// twe_cover_report

// What a run of twe_cover_report wrote, standard output and standard error apart.
struct ReportRun {
    ChildResult result;  // its output is standard output alone
    std::string errors;  // standard error
};

// Runs twe_cover_report in `dir`; standard error goes through dir/stderr.txt.
ReportRun runReport(const std::vector<std::string>& args, const std::string& dir) {
    const std::string errorFile = dir + "/stderr.txt";
    ReportRun run;
    run.result = twe_test::runInChild([&] {
        const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.c_str()) != 0 || errors < 0 || dup2(errors, STDERR_FILENO) < 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(TWE_COVER_REPORT_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TWE_COVER_REPORT_PATH, argv.data());
        _exit(127);
    });
    run.errors = twe_test::readFile(errorFile);
    return run;
}

struct ReportCase {
    const char* name;
    std::vector<std::string> args;  // @DIR@ stands for the fixture's directory
    int exitCode;
    std::string errors;  // standard error
    std::string output;  // standard output
};

void PrintTo(const ReportCase& test, std::ostream* out) { *out << test.name; }

// The line and branch points the scenario never counts, with the project's sources; the
// ones no run counts are marked.
const std::string kScenarioLinesAndBranches =
    "  branch  RAS.sv:93:3   if    (TOP.TWE.RAS16X48_K32)                   if "
    "($test$plusargs(\"trace\")) begin\n"
    "  branch  RAS.sv:114:3  if    (TOP.TWE.RAS16X48_K32)            never  if (DO_WRITE_STACK) "
    "begin\n"
    "  branch  RAS.sv:171:2  if    (TOP.TWE.RAS16X48_K32)                   if (DO_LOCK) begin // "
    "lock: hide the stack at once, lock at the edge\n"
    "  branch  RAS.sv:243:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  if (rd & ~wr & ~empty) "
    "HEAD <= HEAD_MINUS_1; // pop: the entry itself stays\n"
    "  branch  RAS.sv:244:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  if (wr & (~full | rd)) "
    "begin\n"
    "  branch  RAS.sv:245:7  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  if (rd) begin // read "
    "and write together: replace the top entry\n"
    "  branch  RAS.sv:245:8  else  (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  if (rd) begin // read "
    "and write together: replace the top entry\n"
    "  branch  TWE.sv:162:3  if    (TOP.TWE)                                if "
    "($test$plusargs(\"trace\")) begin\n"
    "  branch  TWE.sv:222:2  if    (TOP.TWE)                                if (DO_LOCK) begin\n"
    "  branch  TWE.sv:244:2  if    (TOP.TWE)                                if (DO_IDLE) begin\n"
    "  branch  TWE.sv:265:2  if    (TOP.TWE)                                if (DO_IDLE) begin\n"
    "  branch  TWE.sv:281:2  if    (TOP.TWE)                                if (DO_IDLE) begin\n"
    "  branch  TWE.sv:296:2  if    (TOP.TWE)                                if (DO_IDLE) begin\n"
    "  branch  TWE.sv:301:3  else  (TOP.TWE)                                if (!DO_IDLE) begin\n"
    "  branch  TWE.sv:308:2  if    (TOP.TWE)                                if (DO_IDLE) begin // "
    "withdrawn: no result and no cache write\n"
    "  branch  TWE.sv:416:5  if    (TOP.TWE.VA48_CAM)                never  if (compare[i]) "
    "begin\n";

// The toggle points the scenario never counts, one line per net, those that move only at
// start-up marked: under reset policy 0 their start-up values are all 0, so the nets the
// design holds at 1 (the stack's empty flag, HEAD_MINUS_1, bit 0 of HEAD_PLUS_1, the stack
// controller's key match) count, those it holds at 0 stay at 0.
const std::string kScenarioToggles =
    "toggle points never counted: 776, on 48 nets\n"
    "  RAS.sv:16:30   (TOP.TWE.RAS16X48_K32)            start-up  key[31:0]\n"
    "  RAS.sv:17:14   (TOP.TWE.RAS16X48_K32)            start-up  in_addr_val\n"
    "  RAS.sv:18:30   (TOP.TWE.RAS16X48_K32)            start-up  in_addr[47:0]\n"
    "  RAS.sv:19:14   (TOP.TWE.RAS16X48_K32)            start-up  rd\n"
    "  RAS.sv:20:15   (TOP.TWE.RAS16X48_K32)            start-up  out_addr_val\n"
    "  RAS.sv:21:31   (TOP.TWE.RAS16X48_K32)            start-up  out_addr[47:0]\n"
    "  RAS.sv:23:15   (TOP.TWE.RAS16X48_K32)            start-up  ras_write_active\n"
    "  RAS.sv:25:15   (TOP.TWE.RAS16X48_K32)            start-up  full\n"
    "  RAS.sv:53:7    (TOP.TWE.RAS16X48_K32)            start-up  RAS_STACK_status\n"
    "  RAS.sv:56:7    (TOP.TWE.RAS16X48_K32)            start-up  RAS_STACK_wr\n"
    "  RAS.sv:57:23   (TOP.TWE.RAS16X48_K32)            start-up  RAS_STACK_wr_data[47:0]\n"
    "  RAS.sv:58:7    (TOP.TWE.RAS16X48_K32)            start-up  RAS_STACK_rd\n"
    "  RAS.sv:59:23   (TOP.TWE.RAS16X48_K32)            start-up  RAS_STACK_rd_data[47:0]\n"
    "  RAS.sv:61:7    (TOP.TWE.RAS16X48_K32)            start-up  RAS_STACK_full\n"
    "  RAS.sv:75:6    (TOP.TWE.RAS16X48_K32)                      DO_LOCK\n"
    "  RAS.sv:76:6    (TOP.TWE.RAS16X48_K32)            start-up  DO_READ_STACK\n"
    "  RAS.sv:78:6    (TOP.TWE.RAS16X48_K32)            start-up  DO_WRITE_STACK\n"
    "  RAS.sv:214:26  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  rd\n"
    "  RAS.sv:214:30  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  wr\n"
    "  RAS.sv:215:31  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  wr_data[47:0]\n"
    "  RAS.sv:216:31  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  rd_data[47:0]\n"
    "  RAS.sv:217:21  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  full\n"
    "  RAS.sv:223:26  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  HEAD[3:0]\n"
    "  RAS.sv:223:32  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  HEAD_PLUS_1[3:1]\n"
    "  TWE.sv:18:30   (TOP.TWE)                                   key[15,12,9,7:6,4,2:1]\n"
    "  TWE.sv:19:36   (TOP.TWE)                                   "
    "virt_addr_in[47:45,43:42,40:38,35,33:31,29,27,24:23,18:16,14:13,10,8]\n"
    "  TWE.sv:21:77   (TOP.TWE)                                   "
    "data_from_memory[35:34,31:30,27:26,23:22,19:18,15:14,11:10,7:6,3:2]\n"
    "  TWE.sv:23:36   (TOP.TWE)                                   mode[1:0]\n"
    "  TWE.sv:24:36   (TOP.TWE)                                   pte_root_addr[11:0]\n"
    "  TWE.sv:26:37   (TOP.TWE)                                   "
    "phys_addr_out[47:46,43:42,39:38,35:34,31:30,27:26,23:22,19:18,15:14,10,8]\n"
    "  TWE.sv:28:37   (TOP.TWE)                                   data_to_memory[1:0]\n"
    "  TWE.sv:115:16  (TOP.TWE)                         start-up  ras_key_int[31:0]\n"
    "  TWE.sv:116:7   (TOP.TWE)                         start-up  ras_in_addr_val_int\n"
    "  TWE.sv:117:16  (TOP.TWE)                         start-up  ras_in_addr_int[47:0]\n"
    "  TWE.sv:118:7   (TOP.TWE)                         start-up  ras_rd_int\n"
    "  TWE.sv:119:7   (TOP.TWE)                         start-up  ras_out_addr_val_int\n"
    "  TWE.sv:120:16  (TOP.TWE)                         start-up  ras_out_addr_int[47:0]\n"
    "  TWE.sv:122:7   (TOP.TWE)                         start-up  ras_write_active_int\n"
    "  TWE.sv:124:7   (TOP.TWE)                         start-up  ras_full_int\n"
    "  TWE.sv:133:34  (TOP.TWE)                                   "
    "data_from_tlb[71:69,67:66,64:62,59,57:55,53,51,48:47,42:40,38:37,35:34,31:30,27:26,23:22,19:"
    "18,15:14,11:10,7:6,3:2]\n"
    "  TWE.sv:145:7   (TOP.TWE)                                   DO_LOCK\n"
    "  TWE.sv:328:34  (TOP.TWE)                                   "
    "VA48_CAM_rd_data[71:69,67:66,64:62,59,57:55,53,51,48:47,42:40,38:37,35:34,31:30,27:26,23:22,"
    "19:18,15:14,11:10,7:6,3:2]\n"
    "  TWE.sv:337:34  (TOP.TWE)                                   "
    "VA48_CAM_wr_data[71:69,67:66,64:62,59,57:55,53,51,48:47,42:40,38:37,35:34,31:30,27:26,23:22,"
    "19:18,15:14,11:10,7:6,3:2]\n"
    "  TWE.sv:364:31  (TOP.TWE.VA48_CAM)                          "
    "wr_data[71:69,67:66,64:62,59,57:55,53,51,48:47,42:40,38:37,35:34,31:30,27:26,23:22,19:18,15:"
    "14,11:10,7:6,3:2]\n"
    "  TWE.sv:365:31  (TOP.TWE.VA48_CAM)                          "
    "rd_data[71:69,67:66,64:62,59,57:55,53,51,48:47,42:40,38:37,35:34,31:30,27:26,23:22,19:18,15:"
    "14,11:10,7:6,3:2]\n"
    "  TWE.sv:375:24  (TOP.TWE.VA48_CAM)                          HEAD[3:1]\n"
    "  TWE.sv:375:30  (TOP.TWE.VA48_CAM)                          HEAD_PLUS_1[3:2]\n"
    "  TWE.sv:376:25  (TOP.TWE.VA48_CAM)                          compare[15:1]\n";

// The closing table: the points never counted by what the zero-points file says of them.
std::string byReason(int never, int startUp, int notListed) {
    const auto row = [](const char* reason, int count, const char* text) {
        char line[200];
        std::snprintf(line, sizeof line, "  %-10s  %3d  %s\n", reason, count, text);
        return std::string{line};
    };
    return std::string{"points never counted, by reason (" TWE_ZERO_POINTS_FILE "):\n"}
           + row("never", never, "no run counts them")
           + row("start-up", startUp,
                 "counted only at start-up, when a run's start-up value differs from the one "
                 "the design holds")
           + row("not listed", notListed, "a run can count them");
}

// The scenario's report with the project's sources.
const std::string kScenarioReport = "branch     62 of    78 points counted (79.5%)\n"
                                    "line       33 of    33 points counted (100.0%)\n"
                                    "toggle    389 of  1165 points counted (33.4%)\n"
                                    "line and branch points never counted: 16\n"
                                    + kScenarioLinesAndBranches + kScenarioToggles
                                    + byReason(6, 474, 312);

// The scenario and the second run added up: TWE.sv:222:2 is counted.
const std::string kBothRunsTallies = "branch     63 of    78 points counted (80.8%)\n"
                                     "line       33 of    33 points counted (100.0%)\n"
                                     "toggle    389 of  1165 points counted (33.4%)\n"
                                     "line and branch points never counted: 15\n";
const std::string kBothRunsEnd = kScenarioToggles + byReason(6, 474, 311);

// The report of open.dat with numbered sources.
const std::string kOpenReport =
    "branch     73 of    78 points counted (93.6%)\n"
    "line       33 of    33 points counted (100.0%)\n"
    "toggle   1151 of  1165 points counted (98.8%)\n"
    "line and branch points never counted: 5\n"
    "  branch  RAS.sv:243:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  step(243); // RAS.sv\n"
    "  branch  RAS.sv:244:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  step(244); // RAS.sv\n"
    "  branch  RAS.sv:245:7  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  step(245); // RAS.sv\n"
    "  branch  RAS.sv:245:8  else  (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  step(245); // RAS.sv\n"
    "  branch  TWE.sv:416:5  if    (TOP.TWE.VA48_CAM)                never  step(416); // TWE.sv\n"
    "toggle points never counted: 14, on 4 nets\n"
    "  RAS.sv:223:32  (TOP.TWE.RAS16X48_K32.RAS_STACK)  start-up  HEAD_PLUS_1[3:0]\n"
    "  TWE.sv:14:14   (TOP.TWE)                                   clk\n"
    "  TWE.sv:18:30   (TOP.TWE)                                   key[0]\n"
    "  TWE.sv:120:16  (TOP.TWE)                         start-up  ras_out_addr_int[47,45:40,3]\n"
    "points never counted, by reason (" TWE_ZERO_POINTS_FILE "):\n"
    "  never        5  no run counts them\n"
    "  start-up    12  counted only at start-up, when a run's start-up value differs from the "
    "one the design holds\n"
    "  not listed   2  a run can count them\n"
    "points listed as never counted, but counted: 1\n"
    "  branch  RAS.sv:114:3  if  (TOP.TWE.RAS16X48_K32)  3 times\n";

class CoverReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(CoverReport, PrintsTheWholeReport) {
    const ReportCase& test = GetParam();
    const CoverageFixture fixture;
    const ReportRun run = runReport(fixture.expand(test.args), fixture.dir());
    EXPECT_TRUE(run.result.exited(test.exitCode)) << run.errors << run.result.output;
    EXPECT_EQ(run.errors, fixture.expand(test.errors));
    EXPECT_EQ(run.result.output, fixture.expand(test.output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverReport,
    ::testing::Values(
        ReportCase{"ScenarioWithTheProjectSources", {"scenario.dat"}, 0, "", kScenarioReport},
        // The model's points under another instance name.
        ReportCase{"AnyInstanceName",
                   {"renamed.dat"},
                   0,
                   "",
                   replaceAll(kScenarioReport, "(TOP.", "(SIM.")},
        // Both runs added up, the largest count there is with 0; points in file, line,
        // column and comment order; the source text without its leading and trailing
        // blanks, tabs as spaces.
        ReportCase{"RunsAddedUp",
                   {"--source-dir", "@DIR@/text", "largest.dat", "second.dat"},
                   0,
                   "",
                   kBothRunsTallies
                       + "  branch  RAS.sv:93:3   if    (TOP.TWE.RAS16X48_K32)                   "
                         "step(93); // RAS.sv\n"
                         "  branch  RAS.sv:114:3  if    (TOP.TWE.RAS16X48_K32)            never  "
                         "step(114); // RAS.sv\n"
                         "  branch  RAS.sv:171:2  if    (TOP.TWE.RAS16X48_K32)                   "
                         "step(171); // RAS.sv\n"
                         "  branch  RAS.sv:243:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                         "step(243); // RAS.sv\n"
                         "  branch  RAS.sv:244:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                         "step(244); // RAS.sv\n"
                         "  branch  RAS.sv:245:7  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                         "step(245); // RAS.sv\n"
                         "  branch  RAS.sv:245:8  else  (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                         "step(245); // RAS.sv\n"
                         "  branch  TWE.sv:162:3  if    (TOP.TWE)                                "
                         "step(162); // TWE.sv\n"
                         "  branch  TWE.sv:244:2  if    (TOP.TWE)                                "
                         "step(244); // TWE.sv\n"
                         "  branch  TWE.sv:265:2  if    (TOP.TWE)                                "
                         "step(265); // TWE.sv\n"
                         "  branch  TWE.sv:281:2  if    (TOP.TWE)                                "
                         "step(281); // TWE.sv\n"
                         "  branch  TWE.sv:296:2  if    (TOP.TWE)                                "
                         "step(296); // TWE.sv\n"
                         "  branch  TWE.sv:301:3  else  (TOP.TWE)                                "
                         "step(301); // TWE.sv\n"
                         "  branch  TWE.sv:308:2  if    (TOP.TWE)                                "
                         "step(308); // TWE.sv\n"
                         "  branch  TWE.sv:416:5  if    (TOP.TWE.VA48_CAM)                never  "
                         "step(416); // TWE.sv\n"
                       + kBothRunsEnd},
        // Without the sources the points are all there, and one line says why the text
        // is not.
        ReportCase{"NoSourceDirectory",
                   {"--source-dir", "@DIR@/none", "scenario.dat", "second.dat"},
                   0,
                   "twe_cover_report: source text unavailable: @DIR@/none/RAS.sv: No such file "
                   "or directory; @DIR@/none/TWE.sv: No such file or directory\n",
                   kBothRunsTallies
                       + "  branch  RAS.sv:93:3   if    (TOP.TWE.RAS16X48_K32)\n"
                         "  branch  RAS.sv:114:3  if    (TOP.TWE.RAS16X48_K32)            never\n"
                         "  branch  RAS.sv:171:2  if    (TOP.TWE.RAS16X48_K32)\n"
                         "  branch  RAS.sv:243:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  RAS.sv:244:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  RAS.sv:245:7  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  RAS.sv:245:8  else  (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  TWE.sv:162:3  if    (TOP.TWE)\n"
                         "  branch  TWE.sv:244:2  if    (TOP.TWE)\n"
                         "  branch  TWE.sv:265:2  if    (TOP.TWE)\n"
                         "  branch  TWE.sv:281:2  if    (TOP.TWE)\n"
                         "  branch  TWE.sv:296:2  if    (TOP.TWE)\n"
                         "  branch  TWE.sv:301:3  else  (TOP.TWE)\n"
                         "  branch  TWE.sv:308:2  if    (TOP.TWE)\n"
                         "  branch  TWE.sv:416:5  if    (TOP.TWE.VA48_CAM)                never\n"
                       + kBothRunsEnd},
        // A source that is not a file, and one shorter than the coverage says.
        ReportCase{"SourcesThatDoNotFit",
                   {"--source-dir", "@DIR@/short", "scenario.dat", "second.dat"},
                   0,
                   "twe_cover_report: source text unavailable: @DIR@/short/RAS.sv: Is a "
                   "directory; @DIR@/short/TWE.sv has 300 lines, the coverage names line 416\n",
                   kBothRunsTallies
                       + "  branch  RAS.sv:93:3   if    (TOP.TWE.RAS16X48_K32)\n"
                         "  branch  RAS.sv:114:3  if    (TOP.TWE.RAS16X48_K32)            never\n"
                         "  branch  RAS.sv:171:2  if    (TOP.TWE.RAS16X48_K32)\n"
                         "  branch  RAS.sv:243:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  RAS.sv:244:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  RAS.sv:245:7  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  RAS.sv:245:8  else  (TOP.TWE.RAS16X48_K32.RAS_STACK)  never\n"
                         "  branch  TWE.sv:162:3  if    (TOP.TWE)                                "
                         "step(162); // TWE.sv\n"
                         "  branch  TWE.sv:244:2  if    (TOP.TWE)                                "
                         "step(244); // TWE.sv\n"
                         "  branch  TWE.sv:265:2  if    (TOP.TWE)                                "
                         "step(265); // TWE.sv\n"
                         "  branch  TWE.sv:281:2  if    (TOP.TWE)                                "
                         "step(281); // TWE.sv\n"
                         "  branch  TWE.sv:296:2  if    (TOP.TWE)                                "
                         "step(296); // TWE.sv\n"
                         "  branch  TWE.sv:301:3  else  (TOP.TWE)\n"
                         "  branch  TWE.sv:308:2  if    (TOP.TWE)\n"
                         "  branch  TWE.sv:416:5  if    (TOP.TWE.VA48_CAM)                never\n"
                       + kBothRunsEnd},
        // Every point a run can count was counted: closure.
        ReportCase{"Closed",
                   {"--check-closure", "--source-dir", "@DIR@/text", "closed.dat"},
                   0,
                   "",
                   "branch     72 of    78 points counted (92.3%)\n"
                   "line       33 of    33 points counted (100.0%)\n"
                   "toggle   1165 of  1165 points counted (100.0%)\n"
                   "line and branch points never counted: 6\n"
                   "  branch  RAS.sv:114:3  if    (TOP.TWE.RAS16X48_K32)            never  "
                   "step(114); // RAS.sv\n"
                   "  branch  RAS.sv:243:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                   "step(243); // RAS.sv\n"
                   "  branch  RAS.sv:244:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                   "step(244); // RAS.sv\n"
                   "  branch  RAS.sv:245:7  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                   "step(245); // RAS.sv\n"
                   "  branch  RAS.sv:245:8  else  (TOP.TWE.RAS16X48_K32.RAS_STACK)  never  "
                   "step(245); // RAS.sv\n"
                   "  branch  TWE.sv:416:5  if    (TOP.TWE.VA48_CAM)                never  "
                   "step(416); // TWE.sv\n"
                   "toggle points never counted: 0\n"
                   "points never counted, by reason (" TWE_ZERO_POINTS_FILE "):\n"
                   "  never       6  no run counts them\n"
                   "  start-up    0  counted only at start-up, when a run's start-up value "
                   "differs from the one the design holds\n"
                   "  not listed  0  a run can count them\n"
                   "closure: reached, every point a run can count was counted\n"},
        // Toggle points never counted, one line per net with its bits, the start-up ones
        // marked; a point that no run counts, counted. Without --check-closure the report
        // says so and succeeds, with it it fails.
        ReportCase{"Open", {"--source-dir", "@DIR@/text", "open.dat"}, 0, "", kOpenReport},
        ReportCase{"NotClosed",
                   {"--source-dir", "@DIR@/text", "--check-closure", "open.dat"},
                   3,
                   "",
                   kOpenReport
                       + "closure: NOT reached: 14 points a run can count never counted, 12 of "
                         "them start-up; 1 point listed as never counted, but counted\n"},
        // Another zero-points file, which gives only the cache's match branch a reason:
        // the other points no run counts are taken for points a run can count.
        ReportCase{"AnotherZeroPointsFile",
                   {"--zero-points", "@DIR@/one-reason.txt", "--source-dir", "@DIR@/none",
                    "--check-closure", "closed.dat"},
                   3,
                   "twe_cover_report: source text unavailable: @DIR@/none/RAS.sv: No such file "
                   "or directory; @DIR@/none/TWE.sv: No such file or directory\n",
                   "branch     72 of    78 points counted (92.3%)\n"
                   "line       33 of    33 points counted (100.0%)\n"
                   "toggle   1165 of  1165 points counted (100.0%)\n"
                   "line and branch points never counted: 6\n"
                   "  branch  RAS.sv:114:3  if    (TOP.TWE.RAS16X48_K32)\n"
                   "  branch  RAS.sv:243:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)\n"
                   "  branch  RAS.sv:244:5  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)\n"
                   "  branch  RAS.sv:245:7  if    (TOP.TWE.RAS16X48_K32.RAS_STACK)\n"
                   "  branch  RAS.sv:245:8  else  (TOP.TWE.RAS16X48_K32.RAS_STACK)\n"
                   "  branch  TWE.sv:416:5  if    (TOP.TWE.VA48_CAM)                never\n"
                   "toggle points never counted: 0\n"
                   "points never counted, by reason (@DIR@/one-reason.txt):\n"
                   "  never       1  no run counts them\n"
                   "  start-up    0  counted only at start-up, when a run's start-up value "
                   "differs from the one the design holds\n"
                   "  not listed  5  a run can count them\n"
                   "closure: NOT reached: 5 points a run can count never counted, 0 of them "
                   "start-up\n"},
        ReportCase{"ZeroPointsNotOfTheModel",
                   {"--zero-points", "bad-zero.txt", "scenario.dat"},
                   1,
                   "twe_cover_report: bad-zero.txt:3: the model has no net clock in instance "
                   "TWE.VA48_CAM\n",
                   ""},
        ReportCase{"UnreadableZeroPoints",
                   {"--zero-points", "missing.txt", "scenario.dat"},
                   1,
                   "twe_cover_report: missing.txt: cannot read: No such file or directory\n",
                   ""},
        ReportCase{"ZeroPointsWithoutValue",
                   {"scenario.dat", "--zero-points"},
                   2,
                   "twe_cover_report: --zero-points needs a file (see --help)\n",
                   ""},
        ReportCase{"NoArguments",
                   {},
                   2,
                   "usage: twe_cover_report [--source-dir DIR] [--zero-points FILE] "
                   "[--check-closure] FILE...\n",
                   ""},
        ReportCase{"SourceDirWithoutValue",
                   {"scenario.dat", "--source-dir"},
                   2,
                   "twe_cover_report: --source-dir needs a directory (see --help)\n",
                   ""},
        ReportCase{"UnknownOption",
                   {"--sources", "src", "scenario.dat"},
                   2,
                   "twe_cover_report: unknown argument '--sources' (see --help)\n",
                   ""},
        ReportCase{"NoCoverageFile",
                   {"--source-dir", "src"},
                   2,
                   "twe_cover_report: no coverage file given (see --help)\n",
                   ""},
        ReportCase{"UnreadableCoverageFile",
                   {"scenario.dat", "missing.dat"},
                   1,
                   "twe_cover_report: missing.dat: cannot read: No such file or directory\n",
                   ""}),
    [](const auto& info) { return std::string{info.param.name}; });

// A merge by verilator_coverage reports as the files it merged.
TEST(CoverReportOnAMerge, ReportsTheMergedFilesTheSame) {
    const CoverageFixture fixture;
    const ChildResult merge = twe_test::runProgram(
        onPath("verilator_coverage"), {"--write", "merged.dat", "scenario.dat", "second.dat"},
        fixture.dir());
    ASSERT_TRUE(merge.exited(0)) << merge.output;
    const ReportRun merged = runReport({"merged.dat"}, fixture.dir());
    const ReportRun files = runReport({"scenario.dat", "second.dat"}, fixture.dir());
    EXPECT_TRUE(merged.result.exited(0)) << merged.errors;
    EXPECT_TRUE(files.result.exited(0)) << files.errors;
    EXPECT_EQ(merged.errors, "");
    EXPECT_EQ(merged.result.output, files.result.output);
    EXPECT_EQ(merged.result.output.substr(0, kBothRunsTallies.size()), kBothRunsTallies);
}

TEST(CoverReportHelp, NamesTheExitStatuses) {
    const CoverageFixture fixture;
    const ReportRun run = runReport({"--help"}, fixture.dir());
    EXPECT_TRUE(run.result.exited(0));
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.result.output.find("of the model's 1276 points"), std::string::npos);
    EXPECT_NE(run.result.output.find("Exit status: 0 when the report is printed; 1 when"),
              std::string::npos)
        << run.result.output;
    EXPECT_NE(run.result.output.find("3 when --check-closure finds the coverage short of closure"),
              std::string::npos)
        << run.result.output;
    EXPECT_NE(run.result.output.find("  --zero-points FILE  the points that stay at zero and why "
                                     "(default: " TWE_ZERO_POINTS_FILE ")"),
              std::string::npos)
        << run.result.output;
}

// Files the report must refuse: bad.dat, made from the scenario's coverage file by an edit
// (none: bad.dat is a directory), read after or before the intact scenario.dat.
struct BadInput {
    const char* name;
    Edit edit;
    std::string message;  // the one line on standard error, after "twe_cover_report: "
    std::vector<std::string> args = {"scenario.dat", "bad.dat"};
};

void PrintTo(const BadInput& test, std::ostream* out) { *out << test.name; }

class CoverReportBadInput : public ::testing::TestWithParam<BadInput> {};

// Exit status 1, one line on standard error naming the file (and the line), nothing on
// standard output, not even the report of the files that were intact.
TEST_P(CoverReportBadInput, SaysWhereAndPrintsNoReport) {
    const BadInput& test = GetParam();
    const CoverageFixture fixture;
    const std::string bad = fixture.dir() + "/bad.dat";
    if (test.edit)
        twe_test::writeFile(bad, test.edit(scenarioCoverage()));
    else
        fs::create_directory(bad);
    const ReportRun run = runReport(test.args, fixture.dir());
    EXPECT_TRUE(run.result.exited(1)) << run.errors;
    EXPECT_EQ(run.errors, "twe_cover_report: " + test.message + "\n");
    EXPECT_EQ(run.result.output, "");
}

const size_t kLines = 1277;  // the header line and a record for each of the 1276 points

// Line 17 is RAS.sv:157:12 case (line point), line 40 RAS.sv:16:30 key[28] (toggle point).
INSTANTIATE_TEST_SUITE_P(
    Cases, CoverReportBadInput,
    ::testing::Values(
        BadInput{"EmptyFile", [](const std::string&) { return ""; }, "bad.dat: empty file"},
        BadInput{"HeaderOnly", [](const std::string&) { return std::string{kHeader}; },
                 "bad.dat: no records after the header line"},
        BadInput{"Directory", nullptr, "bad.dat: is a directory"},
        BadInput{"NoHeaderLine",
                 [](const std::string& text) { return text.substr(text.find('\n') + 1); },
                 "bad.dat:1: no header line '# SystemC::Coverage-3'"},
        BadInput{"CutAtALineBoundary", firstLines(600),
                 "bad.dat: lacks 677 of the model's 1276 points: TWE.sv:14:14 clk (TOP.TWE, "
                 "v_toggle/TWE), TWE.sv:15:14 res_n (TOP.TWE, v_toggle/TWE), TWE.sv:16:14 lock "
                 "(TOP.TWE, v_toggle/TWE), ..."},
        BadInput{"CutInARecord", firstLines(600, 40),
                 "bad.dat:601: the line has no newline: the file is cut short"},
        BadInput{"CutInTheLastCount",
                 firstLines(kLines - 1, linesOf(scenarioCoverage()).back().size() - 1),
                 "bad.dat:1277: the line has no newline: the file is cut short"},
        BadInput{"RecordWithoutItsEnd",
                 onLine(17, [](const std::string& line) { return line.substr(0, 40); }),
                 "bad.dat:17: the record has no closing quote"},
        BadInput{
            "RecordWithoutCount",
            onLine(17, [](const std::string& line) { return line.substr(0, line.rfind(' ')); }),
            "bad.dat:17: no count after the record's keys"},
        BadInput{"NegativeCount", withCount(17, "-5"),
                 "bad.dat:17: count '-5' is not a whole number"},
        BadInput{"CountWithLettersAfterIt", withCount(17, "12abc"),
                 "bad.dat:17: count '12abc' is not a whole number"},
        BadInput{"CountPast64Bits", withCount(17, "18446744073709551616"),
                 "bad.dat:17: count '18446744073709551616' does not fit in 64 bits"},
        BadInput{"KeyWithoutValue", replaced(17, "\1l\2", "\1l"),
                 "bad.dat:17: key 'l157' has no \\2 before its value"},
        BadInput{"NotARecord", inserted(17, "# merged by hand"),
                 "bad.dat:17: not a coverage record: '# merged by hand'"},
        BadInput{"BlankLine", inserted(17, ""), "bad.dat:17: blank line"},
        BadInput{"PointsNotOfTheModel",
                 both(replaced(17, "\1l\002157\1", "\1l\002158\1"),
                      replaced(40, "v_toggle/RAS__KQ4", "v_toggle/RAS")),
                 "bad.dat:17: not a point of the model: RAS.sv:158:12 case "
                 "(TOP.TWE.RAS16X48_K32, v_line/RAS__KQ4); 2 such records, at lines 17, 40"},
        BadInput{"PointTwice", copiedToTheEnd(17),
                 "bad.dat:1278: a second record of RAS.sv:157:12 case (TOP.TWE.RAS16X48_K32, "
                 "v_line/RAS__KQ4), the first at line 17"},
        // The merge: RAS.sv:107:1 counts 2^64 - 1 in bad.dat and 100 in scenario.dat.
        BadInput{"CountsAddUpPast64Bits",
                 withCount(2, kLargestCount),
                 "scenario.dat:2: the counts of RAS.sv:107:1 block (TOP.TWE.RAS16X48_K32, "
                 "v_line/RAS__KQ4) add up past 18446744073709551615",
                 {"bad.dat", "scenario.dat"}}),
    [](const auto& info) { return std::string{info.param.name}; });

//======================================================================
// coverage-html

// Runs the script in `workdir` with PATH set to `path`.
ChildResult runCoverageHtml(const std::vector<std::string>& args, const std::string& workdir,
                            const std::string& path) {
    return twe_test::runInChild([&] {
        if (chdir(workdir.c_str()) != 0) _exit(126);
        setenv("PATH", path.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(TWE_COVERAGE_HTML_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TWE_COVERAGE_HTML_PATH, argv.data());
        _exit(127);
    });
}

// The source view of one page of the report, a line per source line: number, count
// (when the line has one) and text, HTML taken out and blanks squeezed.
std::string sourceView(const std::string& page) {
    std::istringstream in{page};
    std::string line, view;
    while (std::getline(in, line)) {
        if (line.find("class=\"lineNum\"") == std::string::npos) continue;
        line = std::regex_replace(line, std::regex{"<[^>]*>"}, "");
        line = replaceAll(line, "&lt;", "<");
        line = std::regex_replace(line, std::regex{" +"}, " ");
        const size_t first = line.find_first_not_of(' ');
        view += line.substr(first, line.find_last_not_of(' ') + 1 - first) + "\n";
    }
    return view;
}

// The report of both sources: every line, and the count of every line that has points
// (the smallest of them: 4 for line 3; the toggle point of line 1 counts too).
TEST(CoverageHtml, ShowsEverySourceLineWithItsCount) {
    const CoverageFixture fixture;
    const std::string build = fixture.dir() + "/build";
    twe_test::writeFile(build + "/coverage.dat", firstRun());  // any coverage file will do
    fs::create_directories(build + "/coverage-html");
    twe_test::writeFile(build + "/coverage-html/index.html", "previous report\n");

    const ChildResult result =
        runCoverageHtml({build, fixture.dir() + "/src", "coverage.dat"}, build, kPath);
    ASSERT_TRUE(result.exited(0)) << result.output;
    EXPECT_EQ(result.output, "coverage report: " + build + "/coverage-html/index.html\n");
    EXPECT_EQ(entries(build), (std::vector<std::string>{"coverage-html", "coverage.dat"}));

    const std::string report = build + "/coverage-html";
    EXPECT_NE(twe_test::readFile(report + "/index.html").find("<a href=\"src/index.html\">src</a>"),
              std::string::npos);
    EXPECT_EQ(sourceView(twe_test::readFile(report + "/src/TWE.sv.gcov.html")),
              "1 0 : module TWE(input clk);\n"
              "2 9 : always @(posedge clk) begin\n"
              "3 4 : if (start)\n"
              "4 : state <= 1;\n"
              "5 0 : else if (stop) state <= 0;\n"
              "6 : end\n"
              "7 : always @(posedge clk) begin\n"
              "8 : // the second block\n"
              "9 0 : if (hold)\n"
              "10 : state <= state;\n"
              "11 0 : else state <= 2;\n"
              "12 : end\n"
              "13 : endmodule\n");
    EXPECT_EQ(sourceView(twe_test::readFile(report + "/src/RAS.sv.gcov.html")),
              "1 : module RAS;\n"
              "2 0 : if (push) top <= top + 1;\n"
              "3 1 : else top <= top;\n");
}

struct HtmlFailure {
    const char* name;
    std::vector<std::string> args;  // @DIR@ stands for the fixture's directory
    const char* path;               // PATH; @PATH@ stands for the usual one
    bool previousReport;            // build/coverage-html holds an earlier report
    const char* output;
};

void PrintTo(const HtmlFailure& test, std::ostream* out) { *out << test.name; }

class CoverageHtmlFailure : public ::testing::TestWithParam<HtmlFailure> {};

// A genhtml that starts a report and fails halfway, as on a source it cannot read.
const char* const kFailingGenhtml = "#!/bin/sh\n"
                                    "while [ $# -gt 1 ]; do\n"
                                    "  [ \"$1\" != --output-directory ] || out=$2\n"
                                    "  shift\n"
                                    "done\n"
                                    "mkdir -p \"$out/src\" && echo half > \"$out/index.html\"\n"
                                    "echo 'genhtml: ERROR: cannot read TWE.sv' >&2\n"
                                    "exit 1\n";

// Directories for PATH: tools/ holds verilator_coverage alone, failing/ a genhtml that fails.
void writeToolDirectories(const std::string& dir) {
    fs::create_directories(dir + "/tools");
    fs::create_symlink(onPath("verilator_coverage"), dir + "/tools/verilator_coverage");
    fs::create_directories(dir + "/failing");
    twe_test::writeFile(dir + "/failing/genhtml", kFailingGenhtml);
    fs::permissions(dir + "/failing/genhtml", fs::perms::owner_all);
}

// One line (after genhtml's own when it ran and failed), exit status 1, and the build
// directory as it was: no report, no temporary directory, an earlier report untouched.
TEST_P(CoverageHtmlFailure, SaysWhyAndLeavesTheBuildDirectoryAsItWas) {
    const HtmlFailure& test = GetParam();
    const CoverageFixture fixture;
    const std::string build = fixture.dir() + "/build";
    if (test.previousReport) {
        fs::create_directories(build + "/coverage-html");
        twe_test::writeFile(build + "/coverage-html/index.html", "previous report\n");
    }
    writeToolDirectories(fixture.dir());
    const std::string path = replaceAll(fixture.expand(test.path), "@PATH@", kPath);

    const ChildResult result = runCoverageHtml(fixture.expand(test.args), fixture.dir(), path);
    EXPECT_TRUE(result.exited(1)) << result.output;
    EXPECT_EQ(result.output, fixture.expand(test.output));
    if (test.previousReport) {
        EXPECT_EQ(entries(build), std::vector<std::string>{"coverage-html"});
        EXPECT_EQ(entries(build + "/coverage-html"), std::vector<std::string>{"index.html"});
        EXPECT_EQ(twe_test::readFile(build + "/coverage-html/index.html"), "previous report\n");
    } else {
        EXPECT_EQ(entries(build), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverageHtmlFailure,
    ::testing::Values(
        HtmlFailure{"GenhtmlNotInstalled",
                    {"@DIR@/build", "@DIR@/src", "@DIR@/a.dat"},
                    "@DIR@/tools",
                    false,
                    "coverage-html: genhtml not found; install Debian's lcov package (tools/setup "
                    "does)\n"},
        HtmlFailure{"VerilatorCoverageNotInstalled",
                    {"@DIR@/build", "@DIR@/src", "@DIR@/a.dat"},
                    "@DIR@/empty",
                    true,
                    "coverage-html: verilator_coverage not found; install Debian's verilator "
                    "package (tools/setup does)\n"},
        HtmlFailure{"NoMergedRegressionCoverage",
                    {"@DIR@/build", "@DIR@/src"},
                    "@PATH@",
                    true,
                    "coverage-html: no @DIR@/build/regression/merged.dat; run 'cmake --build "
                    "@DIR@/build --target regression' first\n"},
        HtmlFailure{"SourcesMissing",
                    {"@DIR@/build", "@DIR@/empty", "@DIR@/a.dat"},
                    "@PATH@",
                    true,
                    "coverage-html: cannot read the sources RAS.sv TWE.sv in @DIR@/empty\n"},
        HtmlFailure{"NoCoveragePoints",
                    {"@DIR@/build", "@DIR@/src", "@DIR@/src/RAS.sv"},
                    "@PATH@",
                    true,
                    "coverage-html: no coverage points in @DIR@/src/RAS.sv\n"},
        HtmlFailure{"GenhtmlFails",
                    {"@DIR@/build", "@DIR@/src", "@DIR@/a.dat"},
                    "@DIR@/failing:@PATH@",
                    true,
                    "genhtml: ERROR: cannot read TWE.sv\n"
                    "coverage-html: genhtml failed on @DIR@/a.dat (see above)\n"}),
    [](const auto& info) { return std::string{info.param.name}; });

}  // namespace
