// The coverage tools as users run them, on a small coverage file of their own and small
// sources beside it: twe_cover_report's list of points never counted with their source
// text, and the coverage-html script's report, including what it does when it cannot.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// Out of file order on purpose; lines 9 and 11 sort differently as text and as numbers.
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

// A second run that counts the branch at line 9, which the first never did.
std::string secondRun() { return kHeader + record("TWE.sv", 9, 2, "branch", "if", "TOP.TWE", 2); }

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

// A fresh directory holding the two runs' coverage (a.dat, b.dat), the sources (src/),
// a copy of TWE.sv cut short with a directory where RAS.sv should be (short/), an empty
// directory (empty/) and a build directory (build/).
class CoverageFixture {
public:
    CoverageFixture()
        : dir_(twe_test::makeTempDir()) {
        twe_test::writeFile(dir_ + "/a.dat", firstRun());
        twe_test::writeFile(dir_ + "/b.dat", secondRun());
        for (const char* sub : {"src", "short/RAS.sv", "empty", "build"})
            fs::create_directories(dir_ + "/" + sub);
        twe_test::writeFile(dir_ + "/src/TWE.sv", kTweSource);
        twe_test::writeFile(dir_ + "/src/RAS.sv", kRasSource);
        const std::string tweSource = kTweSource;
        twe_test::writeFile(dir_ + "/short/TWE.sv", tweSource.substr(0, tweSource.find("  end")));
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

struct ReportCase {
    const char* name;
    std::vector<std::string> args;  // @DIR@ stands for the fixture's directory
    int exitCode;
    std::string output;  // standard error (one line at most, written first), then standard output
};

const std::string kTallies = "branch      4 of     8 points counted (50.0%)\n"
                             "line        1 of     2 points counted (50.0%)\n"
                             "toggle      0 of     1 points counted (0.0%)\n"
                             "line and branch points never counted: 5\n";

void PrintTo(const ReportCase& test, std::ostream* out) { *out << test.name; }

class CoverReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(CoverReport, PrintsTheWholeReport) {
    const ReportCase& test = GetParam();
    const CoverageFixture fixture;
    const ChildResult result =
        twe_test::runProgram(TWE_COVER_REPORT_PATH, fixture.expand(test.args), fixture.dir());
    EXPECT_TRUE(result.exited(test.exitCode)) << result.output;
    EXPECT_EQ(result.output, fixture.expand(test.output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverReport,
    ::testing::Values(
        // Both runs added up; points in file, line, column and comment order; the source
        // text without its leading and trailing blanks, tabs as spaces.
        ReportCase{"SourceTextInFileOrder",
                   {"--source-dir", "@DIR@/src", "a.dat", "b.dat"},
                   0,
                   kTallies
                       + "  branch  RAS.sv:2:3   if     (TOP.TWE.RAS16X48_K32)  if (push) top <= "
                         "top + 1;\n"
                         "  line    TWE.sv:5:3   block  (TOP.TWE)               else if (stop) "
                         "state <= 0;\n"
                         "  branch  TWE.sv:5:6   else   (TOP.TWE)               else if (stop) "
                         "state <= 0;\n"
                         "  branch  TWE.sv:5:6   if     (TOP.TWE)               else if (stop) "
                         "state <= 0;\n"
                         "  branch  TWE.sv:11:4  else   (TOP.TWE)               else state <= "
                         "2;\n"},
        // Without the sources the points are all there, and one line says why the text
        // is not.
        ReportCase{"NoSourceDirectory",
                   {"--source-dir", "@DIR@/none", "a.dat", "b.dat"},
                   0,
                   "twe_cover_report: source text unavailable: @DIR@/none/RAS.sv: No such file "
                   "or directory; @DIR@/none/TWE.sv: No such file or directory\n"
                       + kTallies
                       + "  branch  RAS.sv:2:3   if     (TOP.TWE.RAS16X48_K32)\n"
                         "  line    TWE.sv:5:3   block  (TOP.TWE)\n"
                         "  branch  TWE.sv:5:6   else   (TOP.TWE)\n"
                         "  branch  TWE.sv:5:6   if     (TOP.TWE)\n"
                         "  branch  TWE.sv:11:4  else   (TOP.TWE)\n"},
        // A source that is not a file, and one shorter than the coverage says.
        ReportCase{"SourcesThatDoNotFit",
                   {"--source-dir", "@DIR@/short", "a.dat", "b.dat"},
                   0,
                   "twe_cover_report: source text unavailable: @DIR@/short/RAS.sv: Is a "
                   "directory; @DIR@/short/TWE.sv has 5 lines, the coverage names line 11\n"
                       + kTallies
                       + "  branch  RAS.sv:2:3   if     (TOP.TWE.RAS16X48_K32)\n"
                         "  line    TWE.sv:5:3   block  (TOP.TWE)               else if (stop) "
                         "state <= 0;\n"
                         "  branch  TWE.sv:5:6   else   (TOP.TWE)               else if (stop) "
                         "state <= 0;\n"
                         "  branch  TWE.sv:5:6   if     (TOP.TWE)               else if (stop) "
                         "state <= 0;\n"
                         "  branch  TWE.sv:11:4  else   (TOP.TWE)\n"},
        ReportCase{"NoArguments", {}, 2, "usage: twe_cover_report [--source-dir DIR] FILE...\n"},
        ReportCase{"SourceDirWithoutValue",
                   {"a.dat", "--source-dir"},
                   2,
                   "twe_cover_report: --source-dir needs a directory (see --help)\n"},
        ReportCase{"UnknownOption",
                   {"--sources", "src", "a.dat"},
                   2,
                   "twe_cover_report: unknown argument '--sources' (see --help)\n"},
        ReportCase{"NoCoverageFile",
                   {"--source-dir", "src"},
                   2,
                   "twe_cover_report: no coverage file given (see --help)\n"},
        ReportCase{"UnreadableCoverageFile",
                   {"a.dat", "missing.dat"},
                   1,
                   "twe_cover_report: cannot read missing.dat\n"},
        ReportCase{"MalformedCoverageFile",
                   {"a.dat", "src/RAS.sv"},
                   1,
                   "twe_cover_report: src/RAS.sv: bad coverage line: module RAS;\n"}),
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
